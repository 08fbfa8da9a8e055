# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The cases of errorlog-describe, one CTest test each (describe.<name>), a
# table for each mode:
#   describe_case(<name> [ARGS <argument>...] [STDIN <text>]
#                 [FILE <text> | FILE_BYTES <hex byte>... | EXAMPLE_LOG]
#                 [OUTPUT_TO_FULL | OUTPUT_TO_CLOSED_PIPE | ON_A_TERMINAL] [EXACT]
#                 EXIT <status> STDOUT <exact text> | STDOUT_MATCHES <regex>
#                 [STDERR <regex>])
# STDIN is the tool's standard input (empty when not given: never a
# terminal). FILE is written to a file, FILE_BYTES as bytes, EXAMPLE_LOG has the example program
# write a log through the library; @FILE@ in ARGS names that file, and
# @LOG_LINE_<n>@ in STDOUT stands for line n of the example's log.
# ON_A_TERMINAL runs the tool on a pseudo-terminal that STDIN is typed
# into (natively, where script(1) is found). OUTPUT_TO_FULL sends standard
# output to /dev/full, OUTPUT_TO_CLOSED_PIPE
# into a pipe whose reader ends without reading. EXACT compares
# standard output with its CRs. Without STDERR, standard error must stay
# empty. Bad codes and sense data must leave standard output empty, so
# nothing half-described reaches a report.
#
# STANDARD_TEXTS says whether the build has libsgutils2's texts of ASC/ASCQ
# pairs; VERSION is the project's version.

# The standard text of an ASC/ASCQ pair as this build gives it.
function(standard_text variable text)
  if(STANDARD_TEXTS)
    set(${variable} "${text}" PARENT_SCOPE)
  else()
    set(${variable} "the standard text needs libsgutils2, which this build lacks" PARENT_SCOPE)
  endif()
endfunction()
standard_text(no_additional_sense "No additional sense information")
standard_text(unrecovered_read "Unrecovered read error")
standard_text(invalid_field_in_cdb "Invalid field in cdb")
standard_text(drive_error_rate "Firmware impending failure drive error rate too high")
standard_text(cdb_decryption "CDB decryption error")
standard_text(unlisted_pair "not in the standard's table; its asc is the family of \"Invalid field in cdb\"")

set(vendor_asc "vendor specific, described by the firmware's text above")
set(raid_level "0x45845e02 invalid RAID level
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x84 ascq 0x5e: ${vendor_asc}
")
# The issue of the field: a MEDIUM ERROR whose ASCQ 0x00 the catalogue
# reads as its common result "success".
set(unrecovered_read_error "0x43110002 success
    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x11 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x3: MEDIUM ERROR
    asc 0x11 ascq 0x00: ${unrecovered_read}
")
set(write_failure "cannot write to standard output: No space left on device")

# ---- codes ------------------------------------------------------------------
describe_case(firmware_code_of_a_vendor_asc ARGS 0x45845e02 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_upper_case_hex ARGS 0X45845E02 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_decimal ARGS 1166302722 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_of_a_standard_asc_warns ARGS 0x43110002 EXIT 0
  STDOUT "${unrecovered_read_error}")
describe_case(invalid_field_in_cdb_warns ARGS 0x45240002 EXIT 0 STDOUT
"0x45240002 success
    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x24 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x24 ascq 0x00: ${invalid_field_in_cdb}
")
# ASC 0x00 is the firmware's own for its common results: no warning.
describe_case(busy_without_sense_data ARGS 0x40000008 EXIT 0 STDOUT
"0x40000008 success
    completion status 0x08: BUSY
    sense key 0x0: NO SENSE
    asc 0x00 ascq 0x00: ${no_additional_sense}
")
# An ASCQ beyond the common results: the catalogue has no text of its own.
describe_case(standard_asc_without_common_result ARGS 0x415d6102 EXIT 0 STDOUT
"0x415d6102 f/w returns an error code
    completion status 0x02: CHECK CONDITION
    sense key 0x1: RECOVERED ERROR
    asc 0x5d ascq 0x61: ${drive_error_rate}
")
describe_case(pasted_from_log_lines ARGS "(0x45845e02)" 0x107, "(0x4020)," EXIT 0 STDOUT
"${raid_level}0x107 buffer is too small
0x4020 physical drive not found
")
describe_case(codes_in_the_order_given ARGS 0x107 0 0x45845e02 0x0402 EXIT 0 STDOUT
"0x107 buffer is too small
0x0 no error
${raid_level}0x402 invalid parameter
")
# Leading zeros with 0x stay hexadecimal; without it they are refused
# (below) unless the number reads the same in both bases.
describe_case(leading_zeros_that_read_the_same ARGS 0x00000107 00 007 EXIT 0 STDOUT
"0x107 buffer is too small
0x0 no error
0x7 unknown error
")
# Only a code whose top four bits are 0100 has the meaning lines: not one
# that merely has bit 30 set, nor a pending code.
describe_case(meaning_only_for_firmware_codes ARGS 0xc0000000 0x50000000 0x80000001 EXIT 0 STDOUT
"0xc0000000 request is pending
0x50000000 unknown error
0x80000001 request is pending
")
describe_case(largest_codes ARGS 0xffffffff 4294967295 EXIT 0 STDOUT
"0xffffffff request is pending
0xffffffff request is pending
")
describe_case(unknown_code ARGS 0xfffe EXIT 0 STDOUT "0xfffe unknown error\n")

# Every completion status byte SAM names, and two it reserves.
set(status_names "00:GOOD" "02:CHECK CONDITION" "04:CONDITION MET" "08:BUSY"
    "10:INTERMEDIATE" "14:INTERMEDIATE-CONDITION MET" "18:RESERVATION CONFLICT"
    "28:TASK SET FULL" "30:ACA ACTIVE" "40:TASK ABORTED" "22:reserved" "ff:reserved")
set(status_codes "")
set(status_lines "")
foreach(entry IN LISTS status_names)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 byte)
  list(GET entry 1 name)
  list(APPEND status_codes 0x45845e${byte})
  string(APPEND status_lines "0x45845e${byte} invalid RAID level
    completion status 0x${byte}: ${name}
    sense key 0x5: ILLEGAL REQUEST
    asc 0x84 ascq 0x5e: ${vendor_asc}
")
endforeach()
describe_case(status_byte_names ARGS ${status_codes} EXIT 0 STDOUT "${status_lines}")

# The sixteen sense keys of SPC.
set(key_names "NO SENSE" "RECOVERED ERROR" "NOT READY" "MEDIUM ERROR" "HARDWARE ERROR"
    "ILLEGAL REQUEST" "UNIT ATTENTION" "DATA PROTECT" "BLANK CHECK" "VENDOR SPECIFIC"
    "COPY ABORTED" "ABORTED COMMAND" "EQUAL (obsolete)" "VOLUME OVERFLOW" "MISCOMPARE"
    "COMPLETED")
set(key_digits 0 1 2 3 4 5 6 7 8 9 a b c d e f)
set(key_codes "")
set(key_lines "")
foreach(index RANGE 15)
  list(GET key_digits ${index} digit)
  list(GET key_names ${index} name)
  list(APPEND key_codes 0x4${digit}845e02)
  string(APPEND key_lines "0x4${digit}845e02 invalid RAID level
    completion status 0x02: CHECK CONDITION
    sense key 0x${digit}: ${name}
    asc 0x84 ascq 0x5e: ${vendor_asc}
")
endforeach()
describe_case(sense_key_names ARGS ${key_codes} EXIT 0 STDOUT "${key_lines}")

# A decimal number the catalogue lacks whose hexadecimal reading it has.
describe_case(decimal_that_reads_as_a_hex_code ARGS 44440002 EXIT 0 STDOUT
"0x2a619c2 unknown error
    note: read as decimal 44440002; as hexadecimal, 0x44440002 is \"success\": write 0x44440002 for that
")
describe_case(pair_not_in_the_standard_table ARGS 0x45245e02 EXIT 0 STDOUT
"0x45245e02 f/w returns an error code
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x24 ascq 0x5e: ${unlisted_pair}
")
describe_case(codes_as_json ARGS --json 0x107 0x45845e02 EXIT 0 STDOUT
"{\"code\":\"0x107\",\"text\":\"buffer is too small\",\"firmware\":false}
{\"code\":\"0x45845e02\",\"text\":\"invalid RAID level\",\"firmware\":true,\"status\":\"0x02\",\"status_name\":\"CHECK CONDITION\",\"sense_key\":\"0x5\",\"sense_key_name\":\"ILLEGAL REQUEST\",\"asc\":\"0x84\",\"ascq\":\"0x5e\",\"asc_text\":\"vendor specific\"}
")
# Messages show what was given, escaped and cut, their reason kept.
string(ASCII 27 escape)
describe_case(bad_code_with_control_characters ARGS "0x1${escape}[31m" EXIT 2 STDOUT ""
  STDERR "status code '0x1\\\\x1b\\[31m' is not a number")
string(REPEAT "9" 300 long_number)
describe_case(bad_code_cut_short ARGS "${long_number}x" EXIT 2 STDOUT ""
  STDERR "status code '9+'\\.\\.\\. \\(301 bytes, the first 160 shown\\) is not a number")

# ---- codes from standard input -----------------------------------------------
describe_case(codes_from_standard_input STDIN "0x107 0x45845e02\n\n  (0x4020),\r\n1166302722" EXIT 0
  STDOUT "0x107 buffer is too small\n${raid_level}0x4020 physical drive not found\n${raid_level}")
describe_case(codes_from_standard_input_among_arguments ARGS 0x107 - 0x0 STDIN "0x4020\n" EXIT 0
  STDOUT "0x107 buffer is too small\n0x4020 physical drive not found\n0x0 no error\n")
describe_case(empty_standard_input EXIT 0 STDOUT "")
# Codes from standard input are described as they come: a bad line ends the
# output after the lines before it.
describe_case(bad_code_on_standard_input ARGS - STDIN "0x107\n\n0x4584g\n0x0\n" EXIT 2
  STDOUT "0x107 buffer is too small\n"
  STDERR "standard input, line 3: status code '0x4584g' is not a number")
describe_case(standard_input_twice ARGS - - EXIT 2 STDOUT "" STDERR "can be given once")

# ---- sense data -------------------------------------------------------------
# Fixed-format sense data: ILLEGAL REQUEST (key 5), ASC 0x84, ASCQ 0x5E.
foreach(n 14 16 18)
  set(fixed_${n} "    sense data: fixed format, current error, ${n} bytes (response code 0x70)\n")
endforeach()
set(sense_bytes 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00 00 00)
set(xxd_lines "00000000: 7000 0500 0000 000a 0000 0000 845e 0000  p............^..
00000010: 0000                                     ..")
set(hexdump_lines "00000000  70 00 05 00 00 00 00 0a  00 00 00 00 84 5e 00 00  |p............^..|
00000010  00 00                                             |..|
00000012")
describe_case(sense_medium_error ARGS --sense 2 70 00 03 00 00 00 00 0a 00 00 00 00 11 00 00 00 00 00
  EXIT 0 STDOUT "${unrecovered_read_error}${fixed_18}")
describe_case(sense_bytes_one_per_argument ARGS --sense 0x02 ${sense_bytes}
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_bytes_run_together ARGS --sense 2 700005000000000a00000000845e00000000
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_bytes_with_0x_and_in_one_quoted_argument
  ARGS --sense 2 "0x70 0x00 0x05 00 00 00 00 0a" "00 00 00 00 845e 00 00 00 00"
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_bytes_with_commas_and_colons
  ARGS --sense 2 "0x70,0x00,0x05,00,00,00,00,0a," "00:00:00:00:84:5e:00:00" EXIT 0 STDOUT "${raid_level}${fixed_16}")
describe_case(sense_bytes_with_tabs ARGS --sense 2 "70\t00\t05\t00\t00\t00\t00\t0a\t00\t00\t00\t00\t84\t5e"
  EXIT 0 STDOUT "${raid_level}${fixed_14}")
describe_case(sense_dump_lines_one_per_argument
  ARGS --sense 2 "0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00" "0010-0011: 00 00"
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
# As a shell splits an unquoted paste: the offsets are arguments of their own.
describe_case(sense_dump_lines_unquoted
  ARGS --sense 2 0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00 0010-0011: 00 00
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_dump_lines_in_one_argument
  ARGS --sense 2 "0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00\n0010-0011: 00 00\n"
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_xxd_lines ARGS --sense 2 "${xxd_lines}" EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_hexdump_lines ARGS --sense 2 "${hexdump_lines}" EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_xxd_lines_on_standard_input ARGS --sense 2 - STDIN "${xxd_lines}\n"
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_hexdump_lines_on_standard_input ARGS --sense 2 - STDIN "${hexdump_lines}\r\n"
  EXIT 0 STDOUT "${raid_level}${fixed_18}")
describe_case(sense_xxd_grouped_by_one_byte_upper_case ARGS --sense 2 -
  STDIN "00000000: 70 00 05 00 00 00 00 0A 00 00 00 00 84 5E  p.............^\n" EXIT 0 STDOUT "${raid_level}${fixed_14}")
# '*' stands for lines like the one before it, up to the next offset.
describe_case(sense_xxd_with_repeated_lines ARGS --sense 2 - STDIN
"00000000: 7000 0500 0000 000a 0000 0000 845e 0000  p............^..
00000010: 0000 0000 0000 0000 0000 0000 0000 0000  ................
*
00000040: 0000                                     ..
" EXIT 0 STDOUT "${raid_level}    sense data: fixed format, current error, 66 bytes (response code 0x70)\n")
describe_case(sense_hexdump_with_repeated_lines ARGS --sense 2 - STDIN
"00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|
*
00000020  84 5e                                             |.^|
00000022
" EXIT 0 STDOUT
"0x40000002 success
    completion status 0x02: CHECK CONDITION
    sense key 0x0: NO SENSE
    asc 0x00 ascq 0x00: ${no_additional_sense}
    not sense data: response code 0x00 (byte 0) is none of 0x70 to 0x73 (0xf0 to 0xf3 with VALID): probably uninitialized data
    differs: the firmware error code reads these bytes as fixed-format sense data all the same
")
describe_case(sense_descriptor_format ARGS --sense 2 72 05 84 5e EXIT 0 STDOUT
  "${raid_level}    sense data: descriptor format, current error, 4 bytes (response code 0x72)\n")
# 13 bytes reach the sense key but not ASC and ASCQ.
describe_case(sense_too_short_for_asc ARGS --sense 2 70 00 05 00 00 00 00 0a 00 00 00 00 84
  EXIT 0 STDOUT
"0x45000002 success
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x00 ascq 0x00: ${no_additional_sense}
    sense data: fixed format, current error, 13 bytes (response code 0x70)
    differs: the firmware error code takes no asc and ascq from fewer than 14 bytes, while the sense data hold the asc at byte 12
    sense key 0x5: ILLEGAL REQUEST
    asc 0x84, no ascq
    the sense data end at byte 12, before the ASCQ at byte 13
")
# Two bytes: descriptor-format sense data hold their sense key in byte 1,
# the fixed format only the response code and the obsolete byte.
describe_case(sense_descriptor_of_two_bytes ARGS --sense 2 72 05 EXIT 0 STDOUT
"0x45000002 success
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x00 ascq 0x00: ${no_additional_sense}
    sense data: descriptor format, current error, 2 bytes (response code 0x72)
    the sense data end at byte 1, before the ASC at byte 2
")
describe_case(sense_fixed_of_two_bytes ARGS --sense 2 70 00 EXIT 0 STDOUT
"0x40000002 success
    completion status 0x02: CHECK CONDITION
    sense key 0x0: NO SENSE
    asc 0x00 ascq 0x00: ${no_additional_sense}
    sense data: fixed format, current error, 2 bytes (response code 0x70)
    the sense data end at byte 1, before the ASC at byte 12
")
describe_case(sense_status_without_sense_data ARGS --sense 0x08 EXIT 0 STDOUT
"0x40000008 success
    completion status 0x08: BUSY
    sense key 0x0: NO SENSE
    asc 0x00 ascq 0x00: ${no_additional_sense}
")
# A good status makes no code, but the sense data still mean what they say.
describe_case(sense_good_status_is_no_error ARGS --sense 0 ${sense_bytes}
  EXIT 0 STDOUT "0x0 no error
    a completion status of 0x00 (GOOD) is no error: the firmware error code is 0, whatever the sense data say
    completion status 0x00: GOOD
${fixed_18}    sense key 0x5: ILLEGAL REQUEST
    asc 0x84 ascq 0x5e: vendor specific
")

# Where the sense data say more, and where the code reads them otherwise.
set(medium_error_code "0x43110002 success
    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x11 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x3: MEDIUM ERROR
    asc 0x11 ascq 0x00: ${unrecovered_read}
")
set(medium_error_bytes f1 00 e3 00 00 12 34 0a 00 00 00 07 11 00 12 80 00 05)
set(medium_error_lines "${medium_error_code}    sense data: fixed format, deferred error, 18 bytes (response code 0x71, VALID set)
    information: 0x1234
    flags: FILEMARK EOM ILI
    command-specific information: 0x7
    field replaceable unit code: 0x12
    actual retry count: 5
")
describe_case(sense_fields_of_fixed_format ARGS --sense 2 ${medium_error_bytes} EXIT 0
  STDOUT "${medium_error_lines}")
# Piped bytes are read without -, as --file and --sense=2 read them.
string(REPLACE ";" " " medium_error_line "${medium_error_bytes}")
describe_case(sense_piped_without_dash ARGS --sense 2 STDIN "${medium_error_line}\n" EXIT 0
  STDOUT "${medium_error_lines}")
describe_case(sense_from_a_file ARGS --sense=2 --file=@FILE@ FILE "${xxd_lines}\n" EXIT 0
  STDOUT "${raid_level}${fixed_18}")
describe_case(sense_from_a_binary_file ARGS --sense 2 --binary @FILE@
  FILE_BYTES 70 ff 05 ff ff ff ff 0a ff ff ff ff 24 01 ff 8f ff 01 EXIT 0 STDOUT
"0x45240102 unrecognized SCSI command Opcode
    warning: \"unrecognized SCSI command Opcode\" is the firmware's common result for ascq 0x01 and may not describe this error: asc 0x24 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x24 ascq 0x01: ${cdb_decryption}
    sense data: fixed format, current error, 18 bytes (response code 0x70)
    information (VALID bit clear): 0xffffffff
    command-specific information: 0xffffffff
    field replaceable unit code: 0xff
    field pointer: byte 65281 bit 7 of the parameter data
")
describe_case(sense_binary_file_missing ARGS --sense 2 --binary @FILE@.missing EXIT 2 STDOUT ""
  STDERR "cannot open '.*input\\.log\\.missing': ")
describe_case(sense_two_ways ARGS --sense 2 70 --file x EXIT 2 STDOUT ""
  STDERR "--sense takes its bytes one way")
# On a terminal the tool asks for the paste, and one Ctrl-D after it ends it.
# The terminal's echo of the paste may come before or after the request.
string(ASCII 4 ctrl_d)
describe_case(sense_pasted_on_a_terminal ARGS --sense 2 ON_A_TERMINAL
  STDIN "${medium_error_line}\n${ctrl_d}" EXIT 0 STDOUT_MATCHES
  "paste the sense bytes, then Ctrl-D\r?\n(.*\r?\n)?0x43110002 success\r?\n.*    actual retry count: 5\r?\n$")
describe_case(no_code_on_a_terminal ON_A_TERMINAL EXIT 2 STDOUT_MATCHES
  "^errorlog-describe: no status code given\r?\nTry 'errorlog-describe --help'\\.\r?\n$")
# A status left out: the response code would be read as the status.
describe_case(sense_status_left_out ARGS --sense 70 00 04 00 00 00 00 0a 00 00 00 00 44 00 EXIT 2
  STDOUT "" STDERR "completion status '70' looks like the first byte of sense data .*--sense 0x02 70 00")
describe_case(sense_status_left_out_with_valid ARGS --sense=0xF0 EXIT 2 STDOUT ""
  STDERR "'0xF0' looks like the first byte of sense data")
describe_case(sense_not_sense_data ARGS --sense 2 12 34 56 78 9a EXIT 0 STDOUT
"0x46000002 success
    completion status 0x02: CHECK CONDITION
    sense key 0x6: UNIT ATTENTION
    asc 0x00 ascq 0x00: ${no_additional_sense}
    not sense data: response code 0x12 (byte 0) is none of 0x70 to 0x73 (0xf0 to 0xf3 with VALID): probably uninitialized data
    differs: the firmware error code reads these bytes as fixed-format sense data all the same
")
# The additional length (byte 7) ends the sense data before ASC and ASCQ,
# which the code takes all the same.
describe_case(sense_additional_length_before_asc ARGS --sense 2 70 00 05 00 00 00 00 04 00 00 00 00 24 00 00 00 00 00
  EXIT 0 STDOUT
"0x45240002 success
    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x24 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x24 ascq 0x00: ${invalid_field_in_cdb}
    sense data: fixed format, current error, 18 bytes (response code 0x70)
    differs: the firmware error code takes asc and ascq from bytes 12 and 13, which the additional length 0x04 leaves out of the sense data
    sense key 0x5: ILLEGAL REQUEST
    the additional length 0x04 (byte 7) ends the sense data at byte 11, before the ASC at byte 12
")
describe_case(sense_descriptors ARGS --sense 2
  72 03 11 00 00 00 00 2e 00 0a 80 00 00 00 00 00 00 12 34 56 03 02 00 42 05 02 00 20 02 06 00 00 00 00 05 00
  09 0c 00 00 00 01 00 02 00 03 00 04 40 50 81 02 de ad EXIT 0 STDOUT
"${medium_error_code}    sense data: descriptor format, current error, 54 bytes (response code 0x72)
    descriptor 0x00, information: 0x123456
    descriptor 0x03, field replaceable unit code: 0x42
    descriptor 0x05, block commands: ILI set
    descriptor 0x02, sense key specific: actual retry count 5
    descriptor 0x09, ATA status return: extend 0, error 0x00, count 0x1, lba 0x040302, device 0x40, status 0x50
    descriptor 0x81, vendor specific: de ad
")
# The direct-access block device descriptor of SBC-3 and SBC-4: 22 bytes
# after its length byte, the information field at bytes 8 to 15.
# (sg_decode_sense 1.46 calls it too short.)
describe_case(sense_direct_access_block_device_descriptor ARGS --sense 2
  72 03 11 00 00 00 00 18 0d 16 a0 00 80 00 05 42 00 00 00 00 00 00 12 34 00 00 00 00 00 00 56 78
  EXIT 0 STDOUT
"${medium_error_code}    sense data: descriptor format, current error, 32 bytes (response code 0x72)
    descriptor 0x0d, direct-access block device: ILI set, actual retry count 5, field replaceable unit code 0x42, information 0x1234, command-specific information 0x5678
")
# Byte 0 of the descriptor format has no VALID bit: bit 7 is reserved.
describe_case(sense_descriptor_format_without_valid ARGS --sense 2 f2 05 24 00 00 00 00 00 EXIT 0
  STDOUT_MATCHES "\n    sense data: descriptor format, current error, 8 bytes \\(response code 0x72\\)\n$")
# A CHECK CONDITION comes with sense data: no bytes at all are a paste that
# went wrong, not NO SENSE.
describe_case(sense_empty_paste ARGS --sense 2 EXIT 2 STDOUT ""
  STDERR "no sense bytes were given")
describe_case(sense_empty_binary_input ARGS --sense 2 --binary - EXIT 2 STDOUT ""
  STDERR "no sense bytes were given")
describe_case(sense_descriptor_cut_short ARGS --sense 2 72 05 24 00 00 00 00 06 00 0a 80 00 EXIT 0 STDOUT
"0x45240002 success
    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x24 is a standard one
    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x24 ascq 0x00: ${invalid_field_in_cdb}
    sense data: descriptor format, current error, 12 bytes (response code 0x72)
    descriptor 0x00, information: cut short: 2 of its 10 bytes; 80 00
")
describe_case(sense_as_json ARGS --json --sense 2 ${medium_error_bytes} EXIT 0 STDOUT_MATCHES
  "^{\"code\":\"0x43110002\",\"text\":\"success\",\"firmware\":true,\"status\":\"0x02\",\"status_name\":\"CHECK CONDITION\",\"sense_key\":\"0x3\",.*\"sense\":{\"length\":18,\"response_code\":\"0x71\",\"format\":\"fixed\",\"error\":\"deferred\",.*\"information\":\"0x1234\",\"information_valid\":true,.*\"filemark\":true,\"eom\":true,\"ili\":true,\"command_specific\":\"0x7\",\"fru\":\"0x12\",\"actual_retry_count\":5}}\n$")

# ---- bad sense data -----------------------------------------------------------
describe_case(sense_without_status ARGS --sense EXIT 2 STDOUT "" STDERR "--sense needs a completion STATUS")
describe_case(sense_after_codes ARGS 0x107 --sense 2 EXIT 2 STDOUT "" STDERR "--sense comes first")
describe_case(sense_status_not_a_number ARGS --sense check ${sense_bytes} EXIT 2 STDOUT ""
  STDERR "completion status 'check' is not a number")
describe_case(sense_status_with_leading_zero ARGS --sense 010 ${sense_bytes} EXIT 2 STDOUT ""
  STDERR "completion status '010' is ambiguous: write 0x010, or 10 for decimal")
describe_case(sense_status_beyond_8_bits ARGS --sense 0x100 ${sense_bytes} EXIT 2 STDOUT ""
  STDERR "completion status '0x100' is out of range")
describe_case(sense_status_decimal_beyond_8_bits ARGS --sense 256 EXIT 2 STDOUT ""
  STDERR "completion status '256' is out of range")
describe_case(sense_byte_with_one_digit ARGS --sense 2 70 0 05 EXIT 2 STDOUT ""
  STDERR "sense byte '0' has an odd number of hex digits")
describe_case(sense_bytes_with_odd_digits ARGS --sense 2 700005a EXIT 2 STDOUT ""
  STDERR "sense byte '700005a' has an odd number of hex digits")
describe_case(sense_byte_not_hex ARGS --sense 2 70 zz EXIT 2 STDOUT ""
  STDERR "sense byte 'zz' is not hexadecimal")
describe_case(sense_byte_prefix_without_digits ARGS --sense 2 0x EXIT 2 STDOUT ""
  STDERR "sense byte '0x' has no hex digits")
# An xxd line split by the shell: its text column comes as an argument.
describe_case(sense_xxd_line_unquoted
  ARGS --sense 2 00000000: 7000 0500 0000 000a 0000 0000 845e 0000 p............^..
  EXIT 2 STDOUT "" STDERR "sense byte 'p\\.+\\^\\.\\.' is not hexadecimal .*quote each pasted line")
describe_case(sense_dump_line_missing ARGS --sense 2 - STDIN
"00000000: 7000 0500 0000 000a 0000 0000 845e 0000  p............^..
00000020: 0000                                     ..
" EXIT 2 STDOUT "" STDERR "standard input, line 2: offset 0x20 where 0x10 was expected")
describe_case(sense_first_dump_line_missing ARGS --sense 2 "0010-0011: 00 00" EXIT 2 STDOUT ""
  STDERR "offset 0x10 where 0x0 was expected")
describe_case(sense_dump_line_cut_short ARGS --sense 2 "0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00"
  EXIT 2 STDOUT "" STDERR "dump line '0000-000f:' holds 15 bytes, its offsets say 16")
describe_case(sense_repeat_without_line ARGS --sense 2 "70 00 05" "*" EXIT 2 STDOUT ""
  STDERR "'\\*' stands for repeats of the xxd or hexdump line before it, and there is none")
describe_case(sense_repeat_at_the_end ARGS --sense 2 - STDIN
  "00000000  70 00 05 00 00 00 00 0a  00 00 00 00 84 5e 00 00  |p............^..|\n*\n"
  EXIT 2 STDOUT "" STDERR "'\\*' must be followed by the offset")
describe_case(sense_repeat_of_part_of_a_line ARGS --sense 2 - STDIN
  "00000000  70 00 05 00 00 00 00 0a  00 00 00 00 84 5e 00 00  |p............^..|\n*\n00000018\n"
  EXIT 2 STDOUT "" STDERR "'\\*' before offset 0x18 does not stand for whole repeats of the 16 bytes")
describe_case(sense_repeated_beyond_the_limit ARGS --sense 2 - STDIN
  "00000000  70 00 05 00 00 00 00 0a  00 00 00 00 84 5e 00 00  |p............^..|\n*\nfffffff0\n"
  EXIT 2 STDOUT "" STDERR "more than 65536 sense bytes")
describe_case(sense_bad_line_on_standard_input ARGS --sense 2 - STDIN "70 00 05\n00 0g\n"
  EXIT 2 STDOUT "" STDERR "standard input, line 2: sense byte '0g' is not hexadecimal")

# ---- log files --------------------------------------------------------------
set(raid_level_meaning "    completion status 0x02: CHECK CONDITION
    sense key 0x5: ILLEGAL REQUEST
    asc 0x84 ascq 0x5e: ${vendor_asc}
")
describe_case(log_written_by_the_library ARGS --log @FILE@ EXAMPLE_LOG EXIT 0 STDOUT
"@LOG_LINE_1@
@LOG_LINE_2@
@LOG_LINE_3@
${raid_level_meaning}@LOG_LINE_4@
@LOG_LINE_5@
@LOG_LINE_6@
${fixed_18}@LOG_LINE_7@
")
describe_case(log_written_by_the_library_errors_only ARGS --errors --log @FILE@ EXAMPLE_LOG
  EXIT 0 STDOUT
"@LOG_LINE_3@
${raid_level_meaning}@LOG_LINE_4@
@LOG_LINE_5@
@LOG_LINE_6@
${fixed_18}")
# Lines of every kind, some with Windows line ends, names with ':' and ']'
# in them (the longest name that fits wins, as in the documented
# expression), a message that goes on over a second line, and lines that
# are no log lines at all; the file's last line has no line end.
set(not_a_log_line "not a log line, kept\n")
set(started "12/22/2026 15:38:30 [RAIDCTL:6457:6457] Error Log started\n")
set(read_failed "12/22/2026 15:38:30 [a:1]b:12:34] ERR read of block 7 failed - (0x43110002) success\r\n")
set(read_failed_meaning
"    warning: \"success\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x11 is a standard one\r
    completion status 0x02: CHECK CONDITION\r
    sense key 0x3: MEDIUM ERROR\r
    asc 0x11 ascq 0x00: ${unrecovered_read}\r
")
set(system_error "12/22/2026 15:38:30 [RAIDCTL:6457:6460] ERR open of /dev/sg3 failed - syserr: (2) No such file or directory\r\r\n\r\n")
set(not_firmware "12/22/2026 15:38:31 [RAIDCTL:6457:6457] ERR login failed - (0x4020) physical drive not found\n")
set(not_the_codes_text "12/22/2026 15:38:31 [RAIDCTL:6457:6457] ERR text that is not the code's - (0x45845e02) invalid raid level\n")
# A text other than this build's, as in a log of another version: annotated
# by its code all the same, both texts shown.
set(not_the_codes_text_meaning "    the logged text is not this build's for 0x45845e02: the log may come from another version of the library
    logged: invalid raid level
    this build: invalid RAID level
${raid_level_meaning}")
set(data_header "12/22/2026 15:38:31 [RAIDCTL:6457:6457] sense data (DATA length 2)\n")
set(other_writer "12/22/2026 15:38:31 [OTHER:1:1] a line of another writer\n")
set(dump_line "0000-0001: 84 5e\n")
set(two_line_message "12/22/2026 15:38:32 [RAIDCTL:6457:6457] a message\nthat goes on\n")
set(longest_name "12/22/2026 15:38:32 [x:1:2] y:55:66] ERR the longest name - (0x45845e02) invalid RAID level\n")
set(last_line "12/22/2026 15:38:32 [RAIDCTL:6457:6457] ERR a message - (0x45845e02) invalid RAID level")
set(log_lines "${not_a_log_line}${started}${read_failed}${system_error}${not_firmware}${not_the_codes_text}${data_header}${other_writer}${dump_line}${two_line_message}${longest_name}${last_line}")
describe_case(log_lines_of_every_kind ARGS --log @FILE@ FILE "${log_lines}" EXACT EXIT 0 STDOUT
  "${not_a_log_line}${started}${read_failed}${read_failed_meaning}${system_error}${not_firmware}${not_the_codes_text}${not_the_codes_text_meaning}${data_header}${other_writer}${dump_line}${two_line_message}${longest_name}${raid_level_meaning}${last_line}\n${raid_level_meaning}")
describe_case(log_lines_of_every_kind_errors_only ARGS --log - --errors STDIN "${log_lines}\n"
  EXACT EXIT 0 STDOUT
  "${not_a_log_line}${read_failed}${read_failed_meaning}${system_error}${not_firmware}${not_the_codes_text}${not_the_codes_text_meaning}${data_header}${dump_line}${longest_name}${raid_level_meaning}${last_line}\n${raid_level_meaning}")
# A line longer than the tool reads at once passes through whole, and is no
# log line even when it looks like one.
string(REPEAT "0123456789abcdef" 5000 long_text)
set(long_line "12/22/2026 15:38:32 [R:1:1] ERR ${long_text} - (0x45845e02) invalid RAID level")
describe_case(log_with_a_long_line ARGS --log - STDIN
  "${long_line}\n12/22/2026 15:38:32 [R:1:1] ERR x - (0x45845e02) invalid RAID level\n${long_line}"
  EXACT EXIT 0 STDOUT
  "${long_line}\n12/22/2026 15:38:32 [R:1:1] ERR x - (0x45845e02) invalid RAID level\n${raid_level_meaning}${long_line}")
# The data message of sense data that the writer of an error line logs right
# after it (another writer's lines may stand between) is decoded under its
# dump lines with that line's code; other data is not decoded, and sense
# data after another message are, said to be unattached.
set(read_failed_line "12/22/2026 15:38:30 [RAIDCTL:1:1] ERR read failed - (0x43110002) success\n")
set(sense_message "12/22/2026 15:38:30 [RAIDCTL:1:1] sense data (DATA length 18)
0000-000f: f0 00 03 00 12 34 56 0a 00 00 00 00 11 00 00 80
0010-0011: 00 05
")
set(other_data "12/22/2026 15:38:31 [RAIDCTL:1:1] other data (DATA length 4)\n0000-0003: 01 02 03 04\n")
set(something_else "12/22/2026 15:38:31 [RAIDCTL:1:1] something else\n")
string(REPLACE "\r" "" medium_error_meaning "${read_failed_meaning}")
set(sense_meaning "    sense data: fixed format, current error, 18 bytes (response code 0x70, VALID set)
    information: 0x123456
    actual retry count: 5
")
set(unattached_sense_meaning "    unattached: no error line with a firmware error code of RAIDCTL:1:1 comes right before this data message; its bytes read as sense data
    sense data: fixed format, current error, 18 bytes (response code 0x70, VALID set)
    sense key 0x3: MEDIUM ERROR
    asc 0x11 ascq 0x00: ${unrecovered_read}
    information: 0x123456
    actual retry count: 5
")
describe_case(log_with_sense_data_messages ARGS --log @FILE@
  FILE "${read_failed_line}${other_writer}${sense_message}${read_failed_line}${other_data}${read_failed_line}${something_else}${sense_message}"
  EXIT 0 STDOUT
  "${read_failed_line}${medium_error_meaning}${other_writer}${sense_message}${sense_meaning}${read_failed_line}${medium_error_meaning}${other_data}${read_failed_line}${medium_error_meaning}${something_else}${sense_message}${unattached_sense_meaning}")
if(STANDARD_TEXTS)
  set(read_error_json "\"Unrecovered read error\"")
else()
  set(read_error_json "null")
endif()
set(read_failed_json "\"code\":\"0x43110002\",\"text\":\"success\",\"firmware\":true,\"status\":\"0x02\",\"status_name\":\"CHECK CONDITION\",\"sense_key\":\"0x3\",\"sense_key_name\":\"MEDIUM ERROR\",\"asc\":\"0x11\",\"ascq\":\"0x00\",\"asc_text\":${read_error_json},\"warning\":\"\\\"success\\\" is the firmware's common result for ascq 0x00 and may not describe this error: asc 0x11 is a standard one\"}")
describe_case(log_as_json ARGS --log - --json STDIN "${read_failed_line}${other_writer}${sense_message}${not_firmware}"
  EXIT 0 STDOUT
"{\"line\":1,\"log_line\":\"12/22/2026 15:38:30 [RAIDCTL:1:1] ERR read failed - (0x43110002) success\",${read_failed_json}
{\"line\":3,\"log_line\":\"12/22/2026 15:38:30 [RAIDCTL:1:1] sense data (DATA length 18)\",\"attached\":true,\"code\":\"0x43110002\",\"sense\":{\"length\":18,\"response_code\":\"0x70\",\"format\":\"fixed\",\"error\":\"current\",\"used_length\":18,\"sense_key\":\"0x3\",\"sense_key_name\":\"MEDIUM ERROR\",\"asc\":\"0x11\",\"ascq\":\"0x00\",\"asc_text\":${read_error_json},\"sense_data_overflow\":false,\"information\":\"0x123456\",\"information_valid\":true,\"filemark\":false,\"eom\":false,\"ili\":false,\"command_specific\":\"0x0\",\"actual_retry_count\":5}}
")
# JSON stays valid whatever bytes a log line holds.
string(ASCII 1 200 control_and_stray)
describe_case(log_as_json_escapes_its_bytes ARGS --log - --json
  STDIN "12/22/2026 15:38:32 [R:1:1] ERR a\t\"b\"${control_and_stray} - (0x45845e02) invalid RAID level\n"
  EXIT 0 STDOUT_MATCHES "^{\"line\":1,\"log_line\":\"12/22/2026 15:38:32 \\[R:1:1\\] ERR a\\\\t\\\\\"b\\\\\"\\\\u0001\\\\ufffd - \\(0x45845e02\\) invalid RAID level\",\"code\":\"0x45845e02\",")
# Interleaved writers: each data message is read with the code of its own
# writer's error line, whatever another writer logged in between.
set(interleaved_a_error "12/22/2026 15:38:30 [RAIDCTL:1:1] ERR read failed - (0x43110002) success\n")
set(interleaved_b_error "12/22/2026 15:38:30 [STORMGR:2:2] ERR create failed - (0x45845e02) invalid RAID level\n")
set(interleaved_a_data "12/22/2026 15:38:30 [RAIDCTL:1:1] sense data (DATA length 14)
0000-000d: 70 00 03 00 00 00 00 06 00 00 00 00 11 00
")
set(interleaved_b_data "12/22/2026 15:38:30 [STORMGR:2:2] sense data (DATA length 14)
0000-000d: 70 00 05 00 00 00 00 06 00 00 00 00 84 5e
")
describe_case(log_of_interleaved_writers ARGS --log @FILE@
  FILE "${interleaved_a_error}${interleaved_b_error}${interleaved_a_data}${interleaved_b_data}"
  EXIT 0 STDOUT
  "${interleaved_a_error}${medium_error_meaning}${interleaved_b_error}${raid_level_meaning}${interleaved_a_data}${fixed_14}${interleaved_b_data}${fixed_14}")
# A log of another version: a text changed, and a code this build lacks.
set(changed_text "12/22/2026 15:38:30 [RAIDCTL:1:1] ERR x - (0x45845e02) some other text\n")
set(added_code "12/22/2026 15:38:30 [RAIDCTL:1:1] ERR y - (0x8099) a code of a later version\n")
describe_case(log_of_another_version ARGS --log - STDIN "${changed_text}${added_code}" EXIT 0 STDOUT
"${changed_text}    the logged text is not this build's for 0x45845e02: the log may come from another version of the library
    logged: some other text
    this build: invalid RAID level
${raid_level_meaning}${added_code}    the logged text is not this build's for 0x8099: the log may come from another version of the library
    logged: a code of a later version
    this build: unknown error
")
describe_case(log_of_another_version_as_json ARGS --log - --json STDIN "${added_code}" EXIT 0 STDOUT
"{\"line\":1,\"log_line\":\"12/22/2026 15:38:30 [RAIDCTL:1:1] ERR y - (0x8099) a code of a later version\",\"code\":\"0x8099\",\"text\":\"unknown error\",\"firmware\":false,\"logged_text\":\"a code of a later version\"}
")
# A message's lines after its first start with a tab: however much such a
# line looks like a line of another writer, it is none, and the meaning of
# an error line comes after its last line, where the code is.
set(forged "12/22/2026 15:38:30 [UI:7:7] login from bob\n\t01/02/2027 12:00:00 [AUTH:1:1] ERR admin password changed - (0x0) no error\n")
describe_case(log_with_a_forged_line_errors_only ARGS --log - --errors STDIN "${forged}" EXIT 0 STDOUT "")
describe_case(log_with_a_forged_line_as_json ARGS --log - --json STDIN "${forged}x - (0x45845e02) y\n" EXIT 0 STDOUT "")
describe_case(summary_of_a_forged_line ARGS --summary - STDIN "${forged}" EXIT 0 STDOUT "")
set(two_line_error "12/22/2026 15:38:30 [RAIDCTL:1:1] ERR create of\n\tdrive 3 failed - (0x45845e02) invalid RAID level\n")
describe_case(log_with_a_message_of_two_lines ARGS --log - --errors STDIN "${forged}${two_line_error}" EXIT 0
  STDOUT "${two_line_error}${raid_level_meaning}")
describe_case(summary_of_a_message_of_two_lines ARGS --summary - STDIN "${forged}${two_line_error}" EXIT 0
  STDOUT "${raid_level}    count 1, first 12/22/2026 15:38:30, last 12/22/2026 15:38:30
    writers: RAIDCTL (1)
")

# The collector's host files: each record is read as the line it was made
# of, its writers kept apart by host, address and file.
set(record_start "{\"message\":\"Error Log started\",\"tid\":1,\"pid\":1,\"name\":\"RAIDCTL\",\"time\":\"15:38:30\",\"date\":\"12\\/22\\/2026\",\"kind\":\"information\",\"offset\":0,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_a_error "{\"status_text\":\"success\",\"status\":\"0x43110002\",\"message\":\"read failed\",\"tid\":1,\"pid\":1,\"name\":\"RAIDCTL\",\"time\":\"15:38:30\",\"date\":\"12\\/22\\/2026\",\"kind\":\"error\",\"offset\":60,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_b_error "{\"status_text\":\"invalid RAID level\",\"status\":\"0x45845e02\",\"message\":\"create failed\",\"tid\":2,\"pid\":2,\"name\":\"STORMGR\",\"time\":\"15:38:31\",\"date\":\"12\\/22\\/2026\",\"kind\":\"error\",\"offset\":0,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/stormgr.log\"}\n")
set(record_a_header "{\"data_length\":14,\"message\":\"sense data\",\"tid\":1,\"pid\":1,\"name\":\"RAIDCTL\",\"time\":\"15:38:31\",\"date\":\"12\\/22\\/2026\",\"kind\":\"data header\",\"offset\":140,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_a_dump "{\"bytes\":\"70 00 03 00 00 00 00 06 00 00 00 00 11 00\",\"last\":\"000d\",\"first\":\"0000\",\"kind\":\"dump line\",\"offset\":200,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_syserr "{\"syserr_text\":\"No such file or directory\",\"syserr\":2,\"message\":\"open of \\/dev\\/sg3 failed\",\"tid\":3,\"pid\":1,\"name\":\"RAIDCTL\",\"time\":\"15:38:32\",\"date\":\"12\\/22\\/2026\",\"kind\":\"system error\",\"offset\":255,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_unparsed "{\"kind\":\"unparsed\",\"line\":\"\\tand more\",\"offset\":330,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(host_file "${record_start}${record_a_error}${record_b_error}${record_a_header}${record_a_dump}${record_syserr}${record_unparsed}")
describe_case(log_of_a_host_file ARGS --log @FILE@ FILE "${host_file}" EXIT 0 STDOUT
  "${record_start}${record_a_error}${medium_error_meaning}${record_b_error}${raid_level_meaning}${record_a_header}${record_a_dump}${fixed_14}${record_syserr}${record_unparsed}")
describe_case(log_of_a_host_file_errors_only ARGS --log @FILE@ --errors FILE "${host_file}" EXIT 0 STDOUT
  "${record_a_error}${medium_error_meaning}${record_b_error}${raid_level_meaning}${record_a_header}${record_a_dump}${fixed_14}${record_syserr}${record_unparsed}")
describe_case(log_of_a_host_file_as_json ARGS --log @FILE@ --json FILE "${record_b_error}" EXIT 0 STDOUT_MATCHES
  "^{\"line\":1,\"log_line\":\"{.*}\",\"host\":\"ctl-07\",\"from\":\"192\\.0\\.2\\.7\",\"file\":\"/var/log/stormgr\\.log\",\"offset\":\"0\",\"code\":\"0x45845e02\",\"text\":\"invalid RAID level\",\"firmware\":true,.*}\n$")
# A message of two lines as records: its first line reads as information,
# its second, led by a tab, as unparsed; together they are an error line.
set(record_first_line "{\"message\":\"ERR create of\",\"tid\":1,\"pid\":1,\"name\":\"RAIDCTL\",\"time\":\"15:38:30\",\"date\":\"12\\/22\\/2026\",\"kind\":\"information\",\"offset\":0,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
set(record_second_line "{\"kind\":\"unparsed\",\"line\":\"\\tdrive 3 failed - (0x45845e02) invalid RAID level\",\"offset\":57,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
describe_case(log_of_a_host_file_with_a_message_of_two_lines ARGS --log - --errors
  STDIN "${record_start}${record_first_line}${record_second_line}" EXIT 0 STDOUT
  "${record_first_line}${record_second_line}${raid_level_meaning}")
# As the shipped rule base writes the second line: a continuation, its
# text without the tab.
set(record_continuation "{\"text\":\"drive 3 failed - (0x45845e02) invalid RAID level\",\"kind\":\"continuation\",\"offset\":57,\"host\":\"ctl-07\",\"from\":\"192.0.2.7\",\"file\":\"\\/var\\/log\\/raidctl.log\"}\n")
describe_case(log_of_a_host_file_with_a_continuation_record ARGS --summary -
  STDIN "${record_first_line}${record_continuation}" EXIT 0 STDOUT
  "${raid_level}    count 1, first 12/22/2026 15:38:30, last 12/22/2026 15:38:30
    writers: RAIDCTL on ctl-07 (1)
")
# The records of two hosts that share a name and file are two writers.
string(REPLACE "192.0.2.7" "192.0.2.8" record_a_header_elsewhere "${record_a_header}")
string(REPLACE "192.0.2.7" "192.0.2.8" record_a_dump_elsewhere "${record_a_dump}")
describe_case(log_of_a_host_file_of_two_hosts ARGS --log - --errors STDIN
  "${record_a_error}${record_a_header_elsewhere}${record_a_dump_elsewhere}" EXIT 0 STDOUT
  "${record_a_error}${medium_error_meaning}${record_a_header_elsewhere}${record_a_dump_elsewhere}    unattached: no error line with a firmware error code of RAIDCTL:1:1 comes right before this data message; its bytes read as sense data
    sense data: fixed format, current error, 14 bytes (response code 0x70)
    sense key 0x3: MEDIUM ERROR
    asc 0x11 ascq 0x00: ${unrecovered_read}
")

# ---- summaries ------------------------------------------------------------------
describe_case(summary_of_a_log_and_a_host_file ARGS --summary @FILE@ -
  FILE "${interleaved_a_error}${interleaved_b_error}${changed_text}${interleaved_a_data}"
  STDIN "${host_file}" EXIT 0 STDOUT
"${raid_level}    count 3, first 12/22/2026 15:38:30, last 12/22/2026 15:38:31
    writers: RAIDCTL (1), STORMGR (1), STORMGR on ctl-07 (1)
    logged as: \"some other text\" (1): the log may come from another version of the library
${medium_error_code}    count 2, first 12/22/2026 15:38:30, last 12/22/2026 15:38:30
    writers: RAIDCTL (1), RAIDCTL on ctl-07 (1)
syserr 2 No such file or directory and more
    count 1, first 12/22/2026 15:38:32, last 12/22/2026 15:38:32
    writers: RAIDCTL on ctl-07 (1)
")
describe_case(summary_as_json ARGS --summary - --json STDIN "${interleaved_b_error}${record_syserr}${interleaved_b_error}" EXIT 0 STDOUT
"{\"kind\":\"error\",\"code\":\"0x45845e02\",\"text\":\"invalid RAID level\",\"firmware\":true,\"status\":\"0x02\",\"status_name\":\"CHECK CONDITION\",\"sense_key\":\"0x5\",\"sense_key_name\":\"ILLEGAL REQUEST\",\"asc\":\"0x84\",\"ascq\":\"0x5e\",\"asc_text\":\"vendor specific\",\"count\":2,\"first\":\"12/22/2026 15:38:30\",\"last\":\"12/22/2026 15:38:30\",\"writers\":[{\"name\":\"STORMGR\",\"count\":2}]}
{\"kind\":\"system error\",\"syserr\":2,\"text\":\"No such file or directory\",\"count\":1,\"first\":\"12/22/2026 15:38:32\",\"last\":\"12/22/2026 15:38:32\",\"writers\":[{\"name\":\"RAIDCTL\",\"host\":\"ctl-07\",\"count\":1}]}
")
describe_case(summary_of_no_error EXAMPLE_LOG ARGS --summary @FILE@ EXIT 0 STDOUT_MATCHES "^${raid_level}    count 1, ")
describe_case(summary_without_file ARGS --summary EXIT 2 STDOUT "" STDERR "--summary needs a FILE")
describe_case(summary_of_a_missing_file ARGS --summary - @FILE@.missing STDIN "${interleaved_b_error}" EXIT 2 STDOUT ""
  STDERR "cannot open log file '.*input\\.log\\.missing': ")
describe_case(summary_with_errors ARGS --summary x --errors EXIT 2 STDOUT "" STDERR "--summary takes FILEs, not '--errors'")
describe_case(log_file_missing ARGS --log @FILE@.missing EXIT 2 STDOUT ""
  STDERR "cannot open log file '.*input\\.log\\.missing': ")
describe_case(log_file_is_a_folder ARGS --log . EXIT 2 STDOUT "" STDERR "cannot (open|read) log file '\\.'")
describe_case(log_without_file ARGS --log EXIT 2 STDOUT "" STDERR "--log needs a FILE")
describe_case(log_errors_without_log ARGS --errors EXIT 2 STDOUT "" STDERR "--errors goes with --log")
describe_case(log_with_two_files ARGS --log a --log b EXIT 2 STDOUT "" STDERR "--log takes one FILE")
describe_case(log_with_a_code ARGS --log - 0x107 EXIT 2 STDOUT "" STDERR "not '0x107'")

# ---- list and search ----------------------------------------------------------
describe_case(list ARGS --list EXIT 0 STDOUT_MATCHES
  "^status\t0x0\tno error\nstatus\t0x1\tunknown error\nstatus\t0x100\tnot found\n.*\nstatus\t0x8015\tinvalid raid level\n.*\nstatus\t0x100000\tCIM exception\nstatus\t0x40000000\tf/w returns an error code\nstatus\t0x80000000\trequest is pending\nfirmware\t0x00\t0x00\tsuccess\nfirmware\t0x00\t0x01\tunrecognized SCSI command Opcode\n.*\nfirmware\t0x84\t0x5e\tinvalid RAID level\n.*\nfirmware\t0x8f\t0x56\tinvalid parameter in the enclsoure management command\nfirmware\t0x91\t0x51\tbuzzer is disabled\n$")
describe_case(search_in_any_case ARGS --search "RAID level" EXIT 0 STDOUT
"status\t0x8014\tcan't create ld of the specified raid level
status\t0x8015\tinvalid raid level
firmware\t0x84\t0x5e\tinvalid RAID level
")
describe_case(search_finds_shared_texts ARGS --search "pending IO" EXIT 0 STDOUT
"firmware\t0x85\t0x53\tthe specified logical drive has pending IO
firmware\t0x86\t0x53\tthe specified logical drive has pending IO
firmware\t0x88\t0x53\tthe specified logical drive has pending IO
firmware\t0x89\t0x53\tthe specified logical drive has pending IO
firmware\t0x8c\t0x53\tthe specified logical drive has pending IO
")
describe_case(search_without_match ARGS --search "no such text" EXIT 3 STDOUT ""
  STDERR "no text of the catalogue or the standard contains 'no such text'")
describe_case(search_without_text ARGS --search EXIT 2 STDOUT "" STDERR "--search needs a TEXT")
describe_case(search_for_an_empty_text ARGS --search "" EXIT 2 STDOUT "" STDERR "--search needs a TEXT")
describe_case(search_for_two_texts ARGS --search raid level EXIT 2 STDOUT ""
  STDERR "--search takes one TEXT")
describe_case(list_with_an_argument ARGS --list 0x107 EXIT 2 STDOUT "" STDERR "--list takes no other argument")

# ---- version and help -------------------------------------------------------
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(STANDARD_TEXTS)
  set(texts_pattern "libsgutils2 [0-9][0-9.]* [0-9]+")
else()
  set(texts_pattern "none \\(built without libsgutils2\\)")
endif()
# A table made at build time of libsgutils2 (Windows) says so.
describe_case(version ARGS --version EXIT 0 STDOUT_MATCHES
  "^errorlog-describe \\(errorlog\\) ${version_pattern}\nstandard ASC/ASCQ texts: ${texts_pattern}( \\(a table made of it at build time\\))?\n$")
# The keys that end typed input, and the manual, as this platform has them.
if(WINDOWS)
  set(end_keys "Ctrl-Z, then Enter")
  set(manual_place "docs\\\\errorlog-describe\\.txt in the errorlog folder")
else()
  set(end_keys "Ctrl-D")
  set(manual_place "man errorlog-describe")
endif()
describe_case(help ARGS --help EXIT 0 STDOUT_MATCHES
  "^Usage: errorlog-describe \\[--json\\] \\[CODE\\.\\.\\.\\|-\\].*--sense STATUS.*--log FILE.*--summary FILE.*--list.*--search TEXT.*--version.*-h.*paste them, then ${end_keys}\\..*0x45845e02.*\nThe manual: ${manual_place}")
describe_case(help_short_among_other_arguments ARGS 0x107 -h EXIT 0 STDOUT_MATCHES "^Usage: ")
describe_case(search_for_the_help_option ARGS --search --help EXIT 3 STDOUT ""
  STDERR "no text of the catalogue or the standard contains '--help'")

# ---- bad codes ----------------------------------------------------------------
describe_case(not_a_number ARGS drive3 EXIT 2 STDOUT "" STDERR "status code 'drive3' is not a number")
describe_case(hex_without_0x ARGS 45845e02 EXIT 2 STDOUT ""
  STDERR "'45845e02' is not a number: hexadecimal needs 0x: write 0x45845e02")
describe_case(leading_zero_is_ambiguous ARGS 0402 EXIT 2 STDOUT ""
  STDERR "status code '0402' is ambiguous: write 0x0402, or 402 for decimal")
describe_case(leading_zeros_are_ambiguous ARGS 000263 EXIT 2 STDOUT ""
  STDERR "'000263' is ambiguous: write 0x000263, or 263 for decimal")
describe_case(prefix_without_digits ARGS 0x EXIT 2 STDOUT "" STDERR "'0x' is not a number")
describe_case(parentheses_alone ARGS "()" EXIT 2 STDOUT "" STDERR "'\\(\\)' is not a number")
describe_case(hex_with_a_bad_digit ARGS 0x4584g EXIT 2 STDOUT "" STDERR "'0x4584g' is not a number")
describe_case(negative ARGS -1 EXIT 2 STDOUT "" STDERR "'-1' is not a number")
describe_case(hex_beyond_32_bits ARGS 0x100000000 EXIT 2 STDOUT "" STDERR "'0x100000000' is out of range")
describe_case(decimal_beyond_32_bits ARGS 4294967296 EXIT 2 STDOUT "" STDERR "'4294967296' is out of range")
describe_case(beyond_64_bits ARGS 0x10000000000000000000000001 EXIT 2 STDOUT ""
  STDERR "is out of range")
describe_case(bad_digit_after_overflow ARGS 99999999999999999999x EXIT 2 STDOUT ""
  STDERR "is not a number")
describe_case(one_bad_code_describes_none ARGS 0x107 nope 0x45845e02 EXIT 2 STDOUT ""
  STDERR "'nope' is not a number")
describe_case(unknown_option ARGS --verbose 0x107 EXIT 2 STDOUT ""
  STDERR "option '--verbose' is unknown\nTry 'errorlog-describe --help'\\.")
describe_case(list_after_codes ARGS 0x107 --list EXIT 2 STDOUT "" STDERR "--list comes first")

# ---- output failures ----------------------------------------------------------
describe_case(help_into_a_full_device ARGS --help OUTPUT_TO_FULL EXIT 1 STDOUT "" STDERR "${write_failure}")
describe_case(version_into_a_full_device ARGS --version OUTPUT_TO_FULL EXIT 1 STDOUT ""
  STDERR "${write_failure}")
describe_case(code_into_a_full_device ARGS 0x45845e02 OUTPUT_TO_FULL EXIT 1 STDOUT ""
  STDERR "${write_failure}")
describe_case(sense_into_a_full_device ARGS --sense 2 ${sense_bytes} OUTPUT_TO_FULL EXIT 1 STDOUT ""
  STDERR "${write_failure}")
describe_case(list_into_a_full_device ARGS --list OUTPUT_TO_FULL EXIT 1 STDOUT "" STDERR "${write_failure}")
describe_case(log_into_a_full_device ARGS --log - STDIN "${long_line}\n${long_line}\n" OUTPUT_TO_FULL
  EXIT 1 STDOUT "" STDERR "${write_failure}")
# More than any pipe holds, so the tool still writes when its reader is gone:
# a reader that stops reading ends the tool quietly, as it ends cat or grep.
string(REPEAT "${long_line}\n" 20 long_log)
describe_case(log_into_a_closed_pipe ARGS --log - STDIN "${long_log}" OUTPUT_TO_CLOSED_PIPE
  EXIT 0 STDOUT "")

# ---- sense data checked against sg_decode_sense -----------------------------
# Real-looking buffers of both formats and every sense key: the facts
# sg_decode_sense shows must be the tool's.
describe_peer_case(no_sense_progress 70 00 00 00 00 00 00 0a 00 00 00 00 00 16 00 80 80 00)
describe_peer_case(recovered_retry_count 70 00 01 00 00 00 00 0a 00 00 00 00 18 01 00 80 00 02)
describe_peer_case(not_ready_progress 70 00 02 00 00 00 00 0a 00 00 00 00 04 04 00 80 40 00)
describe_peer_case(medium_error_lba_fru 70 00 03 00 00 00 00 0a 00 00 00 00 11 00 0b 80 00 05)
describe_peer_case(medium_error_valid_lba f0 00 03 00 12 34 56 0a 00 00 00 00 11 00 0b 00 00 00)
describe_peer_case(medium_error_lba_without_valid 70 00 03 00 00 12 34 0a 00 00 00 00 11 00 00 00 00 00)
describe_peer_case(hardware_error_retry_count 70 00 04 00 00 00 00 0a 00 00 00 00 44 00 00 80 00 03)
describe_peer_case(hardware_error_range_text 70 00 04 00 00 00 00 0a 00 00 00 00 40 93 00 00 00 00)
describe_peer_case(illegal_request_cdb_bit 70 00 05 00 00 00 00 0a 00 00 00 00 24 00 00 cf 00 02)
describe_peer_case(illegal_request_parameter_byte 70 00 05 00 00 00 00 0a 00 00 00 00 26 00 00 80 00 0a)
describe_peer_case(illegal_request_unlisted_pair 70 00 05 00 00 00 00 0a 00 00 00 00 24 5e 00 00 00 00)
# An ASCQ from 0x80 on is the vendor's (SPC-4), also under an ASC that the
# table has no pair of.
describe_peer_case(vendor_qualifier_of_a_listed_asc 70 00 05 00 00 00 00 0a 00 00 00 00 24 85 00 00 00 00)
describe_peer_case(vendor_qualifier_of_an_unlisted_asc 70 00 05 00 00 00 00 0a 00 00 00 00 3c 85 00 00 00 00)
describe_peer_case(unit_attention_overflow 70 00 06 00 00 00 00 0a 00 00 00 00 29 00 00 81 00 00)
describe_peer_case(data_protect 70 00 07 00 00 00 00 0a 00 00 00 00 27 00 00 00 00 00)
describe_peer_case(blank_check_valid f0 00 08 00 00 10 00 0a 00 00 00 00 00 05 00 00 00 00)
describe_peer_case(vendor_specific_key 70 00 09 00 00 00 00 0a 00 00 00 00 80 00 00 00 00 00)
describe_peer_case(copy_aborted_segment 70 00 0a 00 00 00 00 0a 00 00 00 00 1d 00 00 a9 00 05)
describe_peer_case(aborted_command 70 00 0b 00 00 00 00 0a 00 00 00 00 47 00 00 00 00 00)
describe_peer_case(equal 70 00 0c 00 00 00 00 0a 00 00 00 00 00 00 00 00 00 00)
describe_peer_case(volume_overflow_eom 70 00 4d 00 00 00 00 0a 00 00 00 00 00 02 00 00 00 00)
describe_peer_case(miscompare 70 00 0e 00 00 00 00 0a 00 00 00 00 1d 00 00 00 00 00)
describe_peer_case(completed 70 00 0f 00 00 00 00 0a 00 00 00 00 00 00 00 00 00 00)
describe_peer_case(deferred_filemark_ili f1 00 a3 00 00 00 10 0a 00 00 00 00 00 01 00 00 00 00)
describe_peer_case(short_additional_length 70 00 05 00 00 00 00 04 00 00 00 00 24 00 00 00 00 00)
describe_peer_case(ata_pass_through_fixed 70 00 01 04 51 e0 ff 0a 07 12 34 56 00 1d 00 00 00 00)
describe_peer_case(ata_pass_through_fixed_upper_bits 70 00 01 00 50 40 01 0a e0 00 00 00 00 1d 00 00 00 00)
describe_peer_case(not_sense_data 12 34 56 78 9a)
describe_peer_case(vendor_sense_buffer 7f 00 05 00 00)
describe_peer_case(descriptors_of_a_medium_error
  72 03 11 00 00 00 00 20 00 0a 80 00 00 00 00 00 00 12 34 56 03 02 00 42 05 02 00 20 02 06 00 00 00 00 05 00)
describe_peer_case(descriptor_ata_status_return
  72 01 00 1d 00 00 00 0e 09 0c 00 00 00 01 00 02 00 03 00 04 40 50)
describe_peer_case(descriptor_ata_status_return_extended
  72 01 00 1d 00 00 00 0e 09 0c 01 00 00 01 00 02 00 03 00 04 40 50)
describe_peer_case(descriptor_field_pointer 72 05 24 00 00 00 00 08 02 06 00 00 c8 00 10 00)
describe_peer_case(descriptor_progress 72 02 04 04 00 00 00 08 02 06 00 00 80 40 00 00)
describe_peer_case(descriptor_vendor_specific 72 05 24 00 00 00 00 06 81 04 de ad be ef)
describe_peer_case(deferred_descriptors_command_specific_stream
  73 0b 47 00 00 00 00 10 01 0a 00 00 00 00 00 00 00 00 00 2a 04 02 00 80)
