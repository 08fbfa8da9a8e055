# The cases of errorlog-describe, one CTest test each (describe.<name>):
#   describe_case(<name> ARGS <argument>... EXIT <status>
#                 STDOUT <exact text> | STDOUT_MATCHES <regex>
#                 [STDERR <regex>])
# Without STDERR, standard error must stay empty. Bad input must leave
# standard output empty, so nothing half-described reaches a report.

set(raid_level "0x45845e02 invalid RAID level
    completion status: 0x02 sense key: 0x5 asc: 0x84 ascq: 0x5E
")
# Fixed-format sense data: ILLEGAL REQUEST (key 5), ASC 0x84, ASCQ 0x5E.
set(sense_bytes 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00 00 00)

# ---- codes ------------------------------------------------------------------
describe_case(firmware_code_hex ARGS 0x45845e02 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_upper_case_hex ARGS 0X45845E02 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_decimal ARGS 1166302722 EXIT 0 STDOUT "${raid_level}")
describe_case(firmware_code_of_another_asc ARGS 0x45855302 EXIT 0 STDOUT
"0x45855302 the specified logical drive has pending IO
    completion status: 0x02 sense key: 0x5 asc: 0x85 ascq: 0x53
")
describe_case(codes_in_the_order_given ARGS 0x107 0 0x45845e02 0x0402 EXIT 0 STDOUT
"0x107 buffer is too small
0x0 no error
${raid_level}0x402 invalid parameter
")
# Leading zeros: hexadecimal stays hexadecimal and decimal is never octal
# (263 is 0x107).
describe_case(leading_zeros ARGS 0x00000107 0263 EXIT 0 STDOUT
"0x107 buffer is too small
0x107 buffer is too small
")
# Only a code whose top four bits are 0100 has the fields line: not one
# that merely has bit 30 set, nor a pending code.
describe_case(fields_only_for_firmware_codes ARGS 0xc0000000 0x50000000 0x80000001 EXIT 0 STDOUT
"0xc0000000 request is pending
0x50000000 unknown error
0x80000001 request is pending
")
describe_case(largest_codes ARGS 0xffffffff 4294967295 EXIT 0 STDOUT
"0xffffffff request is pending
0xffffffff request is pending
")
describe_case(unknown_code ARGS 0xfffe EXIT 0 STDOUT "0xfffe unknown error\n")

# ---- sense data -------------------------------------------------------------
describe_case(sense_bytes_one_per_argument ARGS --sense 0x02 ${sense_bytes}
  EXIT 0 STDOUT "${raid_level}")
describe_case(sense_bytes_run_together ARGS --sense 2 700005000000000a00000000845e00000000
  EXIT 0 STDOUT "${raid_level}")
describe_case(sense_bytes_with_0x_and_in_one_quoted_argument
  ARGS --sense 2 "0x70 0x00 0x05 00 00 00 00 0a" "00 00 00 00 845e 00 00 00 00"
  EXIT 0 STDOUT "${raid_level}")
describe_case(sense_bytes_pasted_from_dump_lines
  ARGS --sense 2 "0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00" "0010-0011: 00 00"
  EXIT 0 STDOUT "${raid_level}")
describe_case(sense_descriptor_format ARGS --sense 2 72 05 84 5e EXIT 0 STDOUT "${raid_level}")
# 13 bytes reach the sense key but not ASC and ASCQ.
describe_case(sense_too_short_for_asc ARGS --sense 2 70 00 05 00 00 00 00 0a 00 00 00 00 84
  EXIT 0 STDOUT
"0x45000002 success
    completion status: 0x02 sense key: 0x5 asc: 0x00 ascq: 0x00
")
describe_case(sense_status_without_sense_data ARGS --sense 0x08 EXIT 0 STDOUT
"0x40000008 success
    completion status: 0x08 sense key: 0x0 asc: 0x00 ascq: 0x00
")
describe_case(sense_good_status_is_no_error ARGS --sense 0 ${sense_bytes}
  EXIT 0 STDOUT "0x0 no error\n")

# ---- help -------------------------------------------------------------------
describe_case(help ARGS --help EXIT 0
  STDOUT_MATCHES "^Usage: errorlog-describe CODE\\.\\.\\..*--sense STATUS.*0x45845e02")
describe_case(help_among_other_arguments ARGS 0x107 -h EXIT 0 STDOUT_MATCHES "^Usage: ")

# ---- bad input --------------------------------------------------------------
describe_case(no_arguments EXIT 2 STDOUT "" STDERR "no status code given")
describe_case(not_a_number ARGS drive3 EXIT 2 STDOUT "" STDERR "'drive3' is not a number")
describe_case(hex_without_0x ARGS 45845e02 EXIT 2 STDOUT "" STDERR "'45845e02' .*needs 0x")
describe_case(prefix_without_digits ARGS 0x EXIT 2 STDOUT "" STDERR "'0x' is not a number")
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
describe_case(unknown_option ARGS --verbose 0x107 EXIT 2 STDOUT "" STDERR "'--verbose' is unknown")
describe_case(sense_after_codes ARGS 0x107 --sense 2 EXIT 2 STDOUT "" STDERR "--sense comes first")
describe_case(sense_without_status ARGS --sense EXIT 2 STDOUT "" STDERR "--sense needs a completion STATUS")
describe_case(sense_status_not_a_number ARGS --sense check ${sense_bytes} EXIT 2 STDOUT ""
  STDERR "completion status 'check' is not a number")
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
