# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# docs/collecting.md's install line, run as the page gives it in a clean
# Debian 12 root that mmdebstrap makes (variant apt: essential packages and
# apt, nothing else), with the packages of scripts/build-packages.sh beside
# it: apt-get must find every dependency, and in that root the installed
# commands run and rsyslogd takes the shipped collector file.
# Without mmdebstrap, dpkg-dev or root the test is skipped, unless
# ERRORLOG_REQUIRE_DEB=1 (scripts/test-all.sh) makes that a failure.
cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

function(skip why)
  if("$ENV{ERRORLOG_REQUIRE_DEB}" STREQUAL "1")
    message(FATAL_ERROR "${why}")
  endif()
  message("errorlog clean root test skipped: ${why}")
endfunction()
find_program(found_mmdebstrap mmdebstrap)
find_program(found_buildflags dpkg-buildflags)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT found_mmdebstrap OR NOT found_buildflags)
  skip("mmdebstrap or dpkg-buildflags not found (Debian packages mmdebstrap, dpkg-dev)")
  return()
endif()
if(NOT uid STREQUAL "0")
  skip("mmdebstrap's chroot of the root needs root")
  return()
endif()

# The line as the page has it: the one indented command of its Install part.
file(STRINGS ${ERRORLOG_SOURCE_DIR}/docs/collecting.md lines REGEX "^    apt-get install ")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "docs/collecting.md holds ${count} install lines, not one: ${lines}")
endif()
string(STRIP "${lines}" install_line)

make_work_folder(clean-root)
run("scripts/build-packages.sh"
    COMMAND bash ${ERRORLOG_SOURCE_DIR}/scripts/build-packages.sh ${work}/build -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
file(GLOB debs ${work}/build/packages/*.deb)
list(JOIN debs " " debs)
# apt answers yes by itself in the root.
file(WRITE ${work}/90errorlog-test "APT::Get::Assume-Yes \"true\";\n")

# In the root: the install line in the packages' folder, as the page has
# it, then the commands the packages brought.
set(checks
  "cd /root && ${install_line}"
  "errorlog-describe 0x45845e02"
  "errorlog-collector-health --help >/dev/null"
  # The modules load (rsyslog-relp's among them); the certificates' places
  # held by empty files, which a validation run does not read.
  "mkdir -p /etc/errorlog/tls && cd /etc/errorlog/tls && touch ca.pem cert.pem key.pem && rsyslogd -N1 -f /usr/share/errorlog/rsyslog/errorlog-collector.conf")
set(hooks "")
foreach(check IN LISTS checks)
  list(APPEND hooks "--customize-hook=chroot \"$1\" sh -ec '${check}'")
endforeach()
run("mmdebstrap and the install line"
    COMMAND ${found_mmdebstrap} --variant=apt --include=ca-certificates
            "--customize-hook=copy-in ${work}/90errorlog-test /etc/apt/apt.conf.d"
            "--customize-hook=copy-in ${debs} /root"
            ${hooks}
            bookworm ${work}/root
    OUTPUT output)
file(REMOVE_RECURSE ${work})
