// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The status code catalogue: texts of every kind of code, the exact wording
// of both tables, and the binary searches against a plain linear scan.
#include "status_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using errorlog::kFirmwareMessageCount;
using errorlog::kFirmwareMessages;
using errorlog::kStatusCodeCount;
using errorlog::kStatusCodes;

// Formats a code for failure messages in the notation the tables here use, zero-padded to eight
// uppercase digits: 0x402 becomes "0x00000402". The longest result is ten characters and a
// terminator, so the buffer of 16 can't truncate it. The cast gives %X the unsigned int it
// requires, whatever integer type StatusCode is.
std::string hex(StatusCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// ---- Edge cases ------------------------------------------------------------

struct DescriptionCase {
  // Passed to getErrorDescription unchanged, kind bits included, so a row can test the choice
  // between the lookup paths as well as the search within one table.
  StatusCode code;
  // The complete expected text, compared by characters. Some texts are reached in several ways:
  // "request is pending" is the entry of 0x00001103 and also the answer for each row here with bit
  // 31 set, so the text alone doesn't tell which path gave it.
  const char* text;
};

// Expected texts are written out here and not read from the library's tables, so a mistake in a
// table can't also change the expectation. To read a firmware row, take 0x45845E02: the top four
// bits are 0100, bits 16 to 23 give ASC 0x84 and bits 8 to 15 give ASCQ 0x5E, which together
// select "invalid RAID level". The 5 below the top digit and the final 02 have no effect, as the
// row 0x40845E00 with the same text shows.
const DescriptionCase kDescriptionCases[] = {
    // Ordinary codes: the first entry, the largest, and codes the table lacks.
    {0x00000000, "no error"},
    {0x00000001, "unknown error"},
    {0x00000002, "unknown error"},
    {0x00000112, "unknown error"},
    {0x00100000, "CIM exception"},
    {0x00100001, "unknown error"},
    {0x0FFFFFFF, "unknown error"},
    {0x00001103, "request is pending"},
    // Bit 31 outranks everything, firmware bits included.
    {0x80000000, "request is pending"},
    {0x80000005, "request is pending"},
    {0xFFFFFFFF, "request is pending"},
    {0xC5845E02, "request is pending"},
    // Top bits other than 0100 are ordinary codes, searched as themselves.
    {0x50000000, "unknown error"},
    {0x7FFFFFFF, "unknown error"},
    {0x30000000, "unknown error"},
    {0x10000402, "unknown error"},
    // ASC-specific firmware results; sense key and status do not matter.
    {0x40845E00, "invalid RAID level"},
    {0x45845E02, "invalid RAID level"},
    {0x40887B00, "physical drive is in PFA condition"},
    {0x4F9151FF, "buzzer is disabled"},
    {0x40845000, "can not add any more array"},
    // Common firmware results, found by ASCQ whatever the ASC.
    {0x40000300, "unrecognized MIC Opcode"},
    {0x40840300, "unrecognized MIC Opcode"},
    {0x40FF0300, "unrecognized MIC Opcode"},
    {0x40000000, "success"},
    {0x4F8400FF, "success"},
    {0x40002500, "invalid physical drive sequence number in disk array"},
    {0x40882500, "invalid physical drive sequence number in disk array"},
    // The firmware path never consults the status code table: 0x0402 there
    // is "invalid parameter", but as ASCQ 0x04 it is a firmware result.
    {0x40000402, "invalid config lock in CDB"},
    // Firmware results the table lacks.
    {0x40003000, "f/w returns an error code"},
    {0x40844F00, "f/w returns an error code"},
    {0x40FF2600, "f/w returns an error code"},
    {0x40847000, "f/w returns an error code"},
    {0x40815000, "f/w returns an error code"},
    {0x40875100, "f/w returns an error code"},
    // ASC-specific results are not found under ASC 0 or another ASC.
    {0x40005100, "f/w returns an error code"},
    {0x40838800, "f/w returns an error code"},
    {0x40847B00, "f/w returns an error code"},
};

// A null text ends the test at once, since getErrorDescription has to answer every code with some
// text. A wrong text is only noted, so one run lists all the rows that differ, each named by its
// code.
TEST(ErrorDescription, EdgeCases) {
  for (const DescriptionCase& c : kDescriptionCases) {
    const char* text = getErrorDescription(c.code);
    ASSERT_NE(text, nullptr) << hex(c.code);
    EXPECT_STREQ(text, c.text) << hex(c.code);
  }
}

// lookupFirmwareMessage reports a missing pair as null, where getErrorDescription replaces that
// null with the general firmware text. Callers of the lookup therefore have to handle null
// themselves.
TEST(FirmwareMessageLookup, NullOnlyWhenTheTableLacksThePair) {
  // Found under its own ASC: 0x84 and 0x5E are both part of the key, because the ASCQ is above
  // 0x4F.
  EXPECT_STREQ(errorlog::lookupFirmwareMessage(0x45845E02), "invalid RAID level");
  // ASCQ 0x03 is in the common range, so ASC 0x88 is ignored and the row stored under ASC 0
  // answers. The top bits are clear here, which would make this an ordinary code for
  // getErrorDescription; the lookup doesn't look at them.
  EXPECT_STREQ(errorlog::lookupFirmwareMessage(0x00880300), "unrecognized MIC Opcode");
  // Only bits 8 to 23 count: the kind bits and pending bit are the caller's.
  EXPECT_STREQ(errorlog::lookupFirmwareMessage(0xF0887B00), "physical drive is in PFA condition");
  // The three misses differ in kind. ASCQ 0x30 is in the common range but beyond its last row,
  // 0x25.
  EXPECT_EQ(errorlog::lookupFirmwareMessage(0x40003000), nullptr);
  // ASC 0x84 has rows, but only for ASCQ 0x50 to 0x66, so 0x70 falls in the gap before the rows of
  // ASC 0x85.
  EXPECT_EQ(errorlog::lookupFirmwareMessage(0x40847000), nullptr);
  // ASCQ 0xFF is above the common range, so it is searched together with ASC 0, which has no rows
  // that high.
  EXPECT_EQ(errorlog::lookupFirmwareMessage(0x4000FF00), nullptr);
}

// ---- Every text, word for word -----------------------------------------------
// An independent copy of the catalogue as it is published, so that an edited,
// lost or "corrected" entry in the library's tables shows up here.

struct GoldenStatus {
  // The code as the library's table keys it. Each one is also used directly as the query, except
  // 0x40000000, for which the test has to substitute another code.
  StatusCode code;
  // Spelling, capitals and final full stops all count, as the comparison is exact. A deliberate
  // change of wording in the library has to be made here too.
  const char* text;
};

// clang-format off
const GoldenStatus kGoldenStatusCodes[] = {
    {0x00000000, "no error"},
    {0x00000001, "unknown error"},
    {0x00000100, "not found"},
    {0x00000101, "out of memory"},
    {0x00000102, "operation has timed out"},
    {0x00000103, "file is not found"},
    {0x00000104, "not supported"},
    {0x00000105, "operation failed. Usually due to some system error"},
    {0x00000106, "program error. Please contact the technical support"},
    {0x00000107, "buffer is too small"},
    {0x00000108, "the requested service is busy"},
    {0x00000109, "not implemented"},
    {0x0000010A, "out of range"},
    {0x0000010B, "invalid version"},
    {0x0000010C, "process has been forked. The program continues in background."},
    {0x0000010D, "firmware interface is not available."},
    {0x0000010E, "system may be locked by another user."},
    {0x0000010F, "current session does not own the lock to the subsystem."},
    {0x00000110, "the lock has expired."},
    {0x00000111, "the program is already running."},
    {0x00000113, "the file path is too long"},
    {0x00000114, "invalid CDB length"},
    {0x00000140, "failed to get file from the TFTP server"},
    {0x00000141, "failed to put file to the TFTP server"},
    {0x00000180, "invalid IP address type"},
    {0x00000200, "invalid username"},
    {0x00000201, "invalid password"},
    {0x00000202, "invalid username or password"},
    {0x00000203, "two passwords do not match"},
    {0x00000204, "not authorized"},
    {0x00000205, "the session is not active. Login is required"},
    {0x00000400, "invlaid command or request group"},
    {0x00000401, "invalid command or request"},
    {0x00000402, "invalid parameter"},
    {0x00000403, "missing parameter"},
    {0x00000404, "command line is too long"},
    {0x00000405, "command line is blank"},
    {0x00000406, "invalid data buffer"},
    {0x00000407, "invalid count"},
    {0x00000408, "command line is for comments"},
    {0x00000410, "the specified firmware command is not supported."},
    {0x00001000, "the Ostrel API has not been initialized"},
    {0x00001001, "the Ostrel API has already been initialized"},
    {0x00001002, "invalid Ostrel API version"},
    {0x00001003, "the Ostrel API plug-ins are not available"},
    {0x00001004, "failed to load the Ostrel API plug-in"},
    {0x00001005, "failed to get the Ostrel API function of the plug-in"},
    {0x00001006, "invalid Ostrel API plug-in index"},
    {0x00001010, "discover is in progress"},
    {0x00001100, "request queue is empty"},
    {0x00001101, "invalid request format"},
    {0x00001102, "request has timed out"},
    {0x00001103, "request is pending"},
    {0x00001104, "request failed"},
    {0x00001105, "communication error"},
    {0x00001106, "message queue not available"},
    {0x00002000, "command can not be processed in an active sesison. Please logout first."},
    {0x00002001, "output line is too long"},
    {0x00002010, "invalid action"},
    {0x00002011, "the specified action does not apply to the command"},
    {0x00002012, "invalid option for this command and/or action"},
    {0x00002013, "invalid setting parameters"},
    {0x00002014, "setting parameters too long"},
    {0x00002015, "missing quote in parameters"},
    {0x00002030, "invalid bga rate"},
    {0x00002031, "invalid IP address or Type"},
    {0x00002032, "invalid setting for date"},
    {0x00002033, "invalid setting for time"},
    {0x00004000, "device not found"},
    {0x00004001, "invalid device id"},
    {0x00004002, "duplicated device id"},
    {0x00004008, "subsystem not found"},
    {0x00004009, "invalid subsystem path index"},
    {0x00004010, "controller not found"},
    {0x00004011, "invalid controller id"},
    {0x00004012, "duplicated controller id"},
    {0x00004013, "invalid controller debug level"},
    {0x00004020, "physical drive not found"},
    {0x00004021, "physical drive in use"},
    {0x00004022, "not enough free space on physical drive"},
    {0x00004023, "invalid physical drive id"},
    {0x00004024, "duplicated physical drive id"},
    {0x00004030, "logical drive not found"},
    {0x00004031, "invalid logical drive id"},
    {0x00004032, "duplicated logical drive id"},
    {0x00004040, "disk array not found"},
    {0x00004041, "invalid disk array id"},
    {0x00004042, "duplicated disk array id"},
    {0x00004043, "invalid physical drive sequence number in disk array"},
    {0x00004050, "iscsi port not found"},
    {0x00004051, "mgmt port not found"},
    {0x00004052, "invalid port id"},
    {0x00004053, "invalid enclosure id"},
    {0x00004054, "invalid battery id"},
    {0x00004055, "invalid iscsi node id"},
    {0x00004056, "invalid iscsi session id"},
    {0x00004060, "initaitor not found"},
    {0x00004061, "invalid initiator index"},
    {0x00004062, "duplicated initiator index"},
    {0x00004070, "LMM entry not found"},
    {0x00004071, "invalid LMM entry index"},
    {0x00004072, "invalid LMM entry LUN value"},
    {0x00004073, "duplicated LMM entry index"},
    {0x00004074, "duplicated LMM entry LUN value"},
    {0x00008000, "reach the max number of logical drives per disk array"},
    {0x00008001, "reach the max number of physical drives per disk array"},
    {0x00008002, "reach the max number of logical drives per controller"},
    {0x00008003, "reach the max number of disk arrays to which a spare can dedicate"},
    {0x00008004, "reach the max number of dedicated spares that a disk array can have"},
    {0x00008005, "reach the max number of fragments per disk array"},
    {0x00008010, "assocaited disk array(s) are specified for global spare"},
    {0x00008011, "no associated disk array is specified for dedicated spare"},
    {0x00008012, "invalid size"},
    {0x00008013, "invalid stripe size"},
    {0x00008014, "can't create ld of the specified raid level"},
    {0x00008015, "invalid raid level"},
    {0x00008016, "invalid axle"},
    {0x00008017, "invalid write policy"},
    {0x00008018, "invalid read policy"},
    {0x00008019, "invalid logical drive configuration"},
    {0x00008020, "not enough free space on the disk array"},
    {0x00008021, "omit the disk array fragment because its size is too small"},
    {0x00008022, "invalid page code"},
    {0x00008030, "there is not any change to the settings"},
    {0x00008040, "cannot proceed migration"},
    {0x00008050, "not ready to start flash process"},
    {0x00008051, "error transfering image"},
    {0x00008052, "error flashing image"},
    {0x00008053, "invalid flash image"},
    {0x00010000, "the background activity is not running."},
    {0x00020000, "event not found"},
    {0x00020001, "invalid event location"},
    {0x00040000, "reach the max number of schedules"},
    {0x00040001, "the specified schedule not found"},
    {0x00040010, "schedule already exists for the specified device"},
    {0x00040011, "invalid schedule type"},
    {0x00040012, "the schedule is invalid"},
    {0x00100000, "CIM exception"},
    {0x40000000, "f/w returns an error code"},
    {0x80000000, "request is pending"},
};

// One firmware result as the pair of bytes that identifies it. Rows with asc 0 are the common
// results, which apply under any ASC; in the other rows the same ascq can mean different things:
// 0x54 is "invalid array attribute" under 0x84 but "migration is running" under 0x88.
struct GoldenFirmware {
  // Zero for common results. A nonzero value takes part in the search only when ascq is above
  // 0x4F, which holds for all such rows below.
  std::uint8_t asc;
  std::uint8_t ascq;
  const char* text;
};

// The rows are in ascending order of asc and then ascq, which makes them easy to compare with the
// library's table, but the test doesn't depend on it: each row is looked up on its own. Texts may
// repeat, as "out of memory" does for 0x00/0x1A and 0x8F/0x53, so a text doesn't identify a row.
const GoldenFirmware kGoldenFirmwareMessages[] = {
    {0x00, 0x00, "success"},
    {0x00, 0x01, "unrecognized SCSI command Opcode"},
    {0x00, 0x02, "unrecognized command signature"},
    {0x00, 0x03, "unrecognized MIC Opcode"},
    {0x00, 0x04, "invalid config lock in CDB"},
    {0x00, 0x05, "invalid unique command id in CDB"},
    {0x00, 0x06, "invalid login session id in CDB"},
    {0x00, 0x07, "invalid data transfer length in CDB"},
    {0x00, 0x08, "invalid data transfer offset in CDB"},
    {0x00, 0x09, "invalid in CDB at offset"},
    {0x00, 0x0A, "invalid device id in CDB"},
    {0x00, 0x0B, "invalid device count in CDB"},
    {0x00, 0x0C, "invalid disk array id in CDB"},
    {0x00, 0x0D, "invalid physical drive id in CDB"},
    {0x00, 0x0E, "invalid logical drive id in CDB"},
    {0x00, 0x0F, "invalid hot spare id in CDB"},
    {0x00, 0x10, "invalid sequence number in CDB"},
    {0x00, 0x11, "invalid page code in CDB"},
    {0x00, 0x12, "invalid total data size of data buffer"},
    {0x00, 0x13, "invalid data buffer size"},
    {0x00, 0x14, "invalid data at offset"},
    {0x00, 0x15, "invalid array id in data buffer"},
    {0x00, 0x16, "invalid physical drive id in data buffer"},
    {0x00, 0x17, "invalid logical drive id in data buffer"},
    {0x00, 0x18, "invalid hot spare id in data buffer"},
    {0x00, 0x19, "not authorized"},
    {0x00, 0x1A, "out of memory"},
    {0x00, 0x1B, "internal error"},
    {0x00, 0x1C, "incorrect usage of unique command id or config lock"},
    {0x00, 0x1D, "invalid config lock"},
    {0x00, 0x1E, "invalid unique command id"},
    {0x00, 0x1F, "invalid data"},
    {0x00, 0x20, "failed to access the MDD"},
    {0x00, 0x21, "invalid command"},
    {0x00, 0x22, "another migration operation is going on on the disk array"},
    {0x00, 0x23, "the physical drive is unconfigured"},
    {0x00, 0x24, "the configuration update is blocked"},
    {0x00, 0x25, "invalid physical drive sequence number in disk array"},
    {0x81, 0x51, "config lock is in use"},
    {0x81, 0x52, "out of unique command id"},
    {0x81, 0x53, "failed to change the timeout for config lock or unique command id"},
    {0x84, 0x50, "can not add any more array"},
    {0x84, 0x51, "can not add any more logical drive to the array"},
    {0x84, 0x52, "can not add any more associated arrays"},
    {0x84, 0x53, "failed to update the MDD of the array"},
    {0x84, 0x54, "invalid array attribute"},
    {0x84, 0x55, "invalid operation to the spare"},
    {0x84, 0x56, "invalid associated array id"},
    {0x84, 0x57, "missing drives not found"},
    {0x84, 0x58, "the array is incomplete"},
    {0x84, 0x59, "invalid array physical drive count"},
    {0x84, 0x5A, "invalid array flags"},
    {0x84, 0x5B, "invalid physical drive size"},
    {0x84, 0x5C, "invalid physical drive count in a logical drive"},
    {0x84, 0x5D, "invalid axle count in a logical drive"},
    {0x84, 0x5E, "invalid RAID level"},
    {0x84, 0x5F, "invalid stripe size"},
    {0x84, 0x60, "invalid logical drive flags"},
    {0x84, 0x61, "invalid logical drive attribute"},
    {0x84, 0x62, "invalid physical drive count in an axle"},
    {0x84, 0x63, "invalid axle number in a logical drive"},
    {0x84, 0x64, "invalid physical drive id in a logical drive"},
    {0x84, 0x65, "invalid physical drive size in a logical drive"},
    {0x84, 0x66, "invalid physical drive start block address in a logical drive"},
    {0x85, 0x51, "media patrol is not active"},
    {0x85, 0x52, "media patrol is already running"},
    {0x85, 0x53, "the specified logical drive has pending IO"},
    {0x85, 0x54, "rebuild or migration is running"},
    {0x85, 0x55, "water mark update failed"},
    {0x85, 0x56, "the specified logical drive is offline"},
    {0x85, 0x57, "initialization is running on the specified logical drive"},
    {0x85, 0x58, "another media patrol command is pending"},
    {0x85, 0x59, "media patrol paused, resume required"},
    {0x85, 0x71, "media patrol is not enabled on the controller"},
    {0x85, 0x72, "media patrol is not enabled on the disk array"},
    {0x86, 0x51, "initialization is not active"},
    {0x86, 0x52, "initialization is already running"},
    {0x86, 0x53, "the specified logical drive has pending IO"},
    {0x86, 0x54, "rebuild or migration is running"},
    {0x86, 0x55, "water mark update failed"},
    {0x86, 0x56, "the specified logical drive is offline"},
    {0x86, 0x57, "initialization is already running"},
    {0x86, 0x58, "another initialization command is pending"},
    {0x86, 0x59, "initialization paused, resume required"},
    {0x88, 0x51, "rebuild is not active"},
    {0x88, 0x52, "rebuild is already running"},
    {0x88, 0x53, "the specified logical drive has pending IO"},
    {0x88, 0x54, "migration is running"},
    {0x88, 0x55, "water mark update failed"},
    {0x88, 0x56, "the specified logical drive is offline"},
    {0x88, 0x57, "initialization is running on the specified logical drive"},
    {0x88, 0x58, "another rebuild command is pending"},
    {0x88, 0x59, "rebuild paused, resume required"},
    {0x88, 0x71, "spare drive is not available"},
    {0x88, 0x72, "no logical drive in array"},
    {0x88, 0x73, "no redundant logical drive on the array"},
    {0x88, 0x74, "all the logical drive on the array are either online or offline"},
    {0x88, 0x75, "the specified physical drive is not present"},
    {0x88, 0x76, "invalid physical drive sequence number in the array, or the physical drive is healthy"},
    {0x88, 0x77, "the physical drive in the disk array is already in rebuilding"},
    {0x88, 0x78, "rebuild has been stopped by the user"},
    {0x88, 0x79, "invalid new physical drive id"},
    {0x88, 0x7A, "PDM is not enabled on the disk array"},
    {0x88, 0x7B, "physical drive is in PFA condition"},
    {0x89, 0x51, "synchronization is not active"},
    {0x89, 0x52, "synchronization is already running"},
    {0x89, 0x53, "the specified logical drive has pending IO"},
    {0x89, 0x54, "rebuild or migration is running"},
    {0x89, 0x55, "water mark update failed"},
    {0x89, 0x56, "the specified logical drive is offline"},
    {0x89, 0x57, "initialization is running on the logical drive"},
    {0x89, 0x58, "another synchronization command is pending"},
    {0x89, 0x59, "synchronization paused, resume required"},
    {0x8B, 0x51, "initiator list is full"},
    {0x8B, 0x52, "invalid initiator index"},
    {0x8B, 0x53, "invalid lun map table"},
    {0x8B, 0x54, "lun map table is empty"},
    {0x8B, 0x55, "initiator list is empty"},
    {0x8B, 0x56, "the lun map already exists"},
    {0x8B, 0x57, "the initiator already exists"},
    {0x8B, 0x58, "the logical drive in the lun map does not exist"},
    {0x8C, 0x51, "redundancy check is not active"},
    {0x8C, 0x52, "redundancy check is already running"},
    {0x8C, 0x53, "the specified logical drive has pending IO"},
    {0x8C, 0x54, "rebuild or migration is running"},
    {0x8C, 0x55, "water mark update failed"},
    {0x8C, 0x56, "the specified logical drive is offline"},
    {0x8C, 0x57, "initialization is running on the specified logical drive or on another logical drive of the same array"},
    {0x8C, 0x58, "another redundancy check command is pending"},
    {0x8C, 0x59, "redundancy check paused, resume required"},
    {0x8C, 0x71, "logical drive has not been synchronized"},
    {0x8C, 0x72, "not a redundant logical drive"},
    {0x8E, 0x51, "invalid flags in CHAP"},
    {0x8E, 0x52, "already a local CHAP present"},
    {0x8E, 0x53, "the speicified CHAP not found"},
    {0x8E, 0x54, "invalid parameter in the CHAP command CDB"},
    {0x8E, 0x55, "ping failed"},
    {0x8F, 0x51, "SEP not present"},
    {0x8F, 0x52, "SEP malfunctioning"},
    {0x8F, 0x53, "out of memory"},
    {0x8F, 0x54, "SEP returned an error"},
    {0x8F, 0x55, "unrecognized enclosure management command"},
    {0x8F, 0x56, "invalid parameter in the enclsoure management command"},
    {0x91, 0x51, "buzzer is disabled"},
};
// clang-format on

TEST(CatalogueTexts, EveryStatusCodeHasItsPublishedText) {
  // The fixed number guards this copy itself: a row lost here would otherwise just go unchecked.
  // The comparison with the library's count covers the opposite direction, an entry added to the
  // library but not here, which the loop can't notice because it asks only for codes it knows.
  // That second check doesn't stop the test, so the loop can still name the entries concerned.
  ASSERT_EQ(std::size(kGoldenStatusCodes), 140u);
  EXPECT_EQ(kStatusCodeCount, std::size(kGoldenStatusCodes));
  for (const GoldenStatus& golden : kGoldenStatusCodes) {
    // 0x40000000 is itself a firmware code ("success"); its entry answers
    // for the firmware results the firmware table lacks.
    const StatusCode probe = golden.code == 0x40000000 ? 0x45FF3002 : golden.code;
    // The message names the golden row and not the probe, so a failure of the general firmware
    // text is reported as 0x40000000 although 0x45FF3002 was asked. That probe has ASCQ 0x30,
    // which no row holds, and so reaches the fallback.
    EXPECT_STREQ(getErrorDescription(probe), golden.text) << hex(golden.code);
  }
}

// Each pair is packed into a full code and sent through getErrorDescription, so the recognition of
// firmware codes is tested along with the table. For asc 0x84 and ascq 0x5E the parts 0x45000002,
// 0x00840000 and 0x00005E00 combine to 0x45845E02. As in the status test, the two counts are
// checked before the loop, one for this copy and one for the library's table.
TEST(CatalogueTexts, EveryFirmwareMessageHasItsPublishedText) {
  ASSERT_EQ(std::size(kGoldenFirmwareMessages), 144u);
  EXPECT_EQ(kFirmwareMessageCount, std::size(kGoldenFirmwareMessages));
  for (const GoldenFirmware& golden : kGoldenFirmwareMessages) {
    // Sense key and completion status set, to show they play no part.
    const StatusCode code = 0x45000002 | static_cast<StatusCode>(golden.asc) << 16 |
                            static_cast<StatusCode>(golden.ascq) << 8;
    // The message shows the packed code; the pair can be read from its middle four digits.
    EXPECT_STREQ(getErrorDescription(code), golden.text) << hex(code);
  }
}

// Repeats a few texts apart from the golden tables, so correcting a spelling in the library and in
// the golden copy together still fails here. The first five are status codes; the last two have 4
// as their top digit and so come from the firmware table.
TEST(CatalogueTexts, MisspellingsArePreserved) {
  // Written with four digits, but the same value as 0x00000400 in the golden table.
  EXPECT_STREQ(getErrorDescription(0x0400), "invlaid command or request group");
  EXPECT_STREQ(getErrorDescription(0x2000),
               "command can not be processed in an active sesison. Please logout first.");
  EXPECT_STREQ(getErrorDescription(0x4060), "initaitor not found");
  EXPECT_STREQ(getErrorDescription(0x8010),
               "assocaited disk array(s) are specified for global spare");
  EXPECT_STREQ(getErrorDescription(0x8051), "error transfering image");
  // ASC 0x8E with ASCQ 0x53; the low byte is zero because it plays no part in the lookup.
  EXPECT_STREQ(getErrorDescription(0x408E5300), "the speicified CHAP not found");
  EXPECT_STREQ(getErrorDescription(0x408F5600),
               "invalid parameter in the enclsoure management command");
}

// ---- Binary searches against a linear scan -----------------------------------

const char* scanStatusCodes(StatusCode code) {
  // Reads the library's own table from end to end, so it finds an entry wherever it stands. A
  // binary search can miss an entry that is out of order, and the comparison of the two then shows
  // it. Wrong wording can't show up this way, as both sides read the same texts; the golden tables
  // cover that.
  for (std::size_t i = 0; i < kStatusCodeCount; ++i) {
    // The first match wins, so if a code were entered twice the earlier text would be the
    // reference.
    if (kStatusCodes[i].code == code) return kStatusCodes[i].text;
  }
  // Null means that the table has no such code. Choosing a replacement text is left to
  // ReferenceDescription.
  return nullptr;
}

// The firmware counterpart of the scan above. It applies the rule for common results itself,
// independently of lookupFirmwareMessage, and like that function ignores the bits outside 8 to 23
// and returns null for a pair the table lacks.
const char* scanFirmwareMessages(StatusCode code) {
  const unsigned asc = code >> 16 & 0xFF;
  const unsigned ascq = code >> 8 & 0xFF;
  // Up to 0x4F the ASC is dropped, so 0x40882500 gives key 0x25 and matches the row stored as
  // 0x00/0x25. Above that both bytes count: 0x45845E02 gives 0x84 * 256 + 0x5E, or 0x845E. Code
  // 0x40005100 gives 0x51, which matches nothing, because the rows with ASC 0 end at 0x25.
  const unsigned key = ascq <= 0x4F ? ascq : asc * 256 + ascq;
  for (std::size_t i = 0; i < kFirmwareMessageCount; ++i) {
    const errorlog::FirmwareMessageEntry& entry = kFirmwareMessages[i];
    // Each pair has its own key, since ascq is always below 256. A row with a nonzero asc and an
    // ascq of 0x4F or less could never be matched, because the key built above has no ASC in that
    // range.
    if (entry.asc * 256u + entry.ascq == key) return entry.text;
  }
  return nullptr;
}

// getErrorDescription written as plainly as possible.
class ReferenceDescription {
 public:
  // The order of the tests is part of the contract. Bit 31 comes first, so 0xC5845E02 is pending
  // although its firmware bit is set and its pair is in the table.
  const char* operator()(StatusCode code) const {
    if ((code & 0x80000000) != 0) return pending_;
    // All four top bits have to be compared, not bit 30 alone: 0x50000000 has bit 30 set too but
    // is an ordinary code. Code 0x40000000 itself passes this test and finds the pair 0x00/0x00,
    // "success", so its status table entry is reached only as the fallback.
    if ((code & 0xF0000000) == 0x40000000) {
      // A miss goes straight to the general firmware text without trying the status table, whose
      // entries could match by number alone.
      const char* message = scanFirmwareMessages(code);
      return message != nullptr ? message : unlistedFirmware_;
    }
    const char* text = scanStatusCodes(code);
    return text != nullptr ? text : unknown_;
  }

 private:
  // The three fallback texts are looked up once, when the object is made, and taken from the table
  // rather than repeated here. The table must contain these codes: were one missing, its pointer
  // would be null and operator() would return null on that path.
  const char* unknown_ = scanStatusCodes(0x00000001);
  const char* unlistedFirmware_ = scanStatusCodes(0x40000000);
  const char* pending_ = scanStatusCodes(0x80000000);
};

// The same text, compared by its characters: a table's texts are constants
// that each file may fold into its own copy, and where the linker does not
// merge equal literals (mingw-w64) one entry's text has several addresses.
bool sameText(const char* a, const char* b) {
  // Equal pointers, including two nulls, are settled without strcmp, which saves time over the
  // millions of comparisons made here. A null against a text counts as different, and strcmp is
  // never given a null.
  return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Runs the library and the plain reference on the same codes and collects the differences, so that
// a broken search gives one short report and not a failure for each of millions of codes. A test
// only has to call checkWithKindBits; the verdict comes in TearDown. Each TEST_F gets a new
// fixture object, so counts and messages don't carry over between tests.
class SearchDifferential : public ::testing::Test {
 protected:
  // Compares getErrorDescription on code with each combination of the
  // pending bit and the firmware bit, and lookupFirmwareMessage on code.
  void checkWithKindBits(StatusCode code) {
    // Clears bits 30 and 31 so that the loop can set each combination. From 0x45845E02 this leaves
    // 0x05845E02, and the variants start with 0, 4, 8 and C in place of the top digit. Bits 28 and
    // 29 stay as given: with either of them set, the variant with bit 30 is not a firmware code
    // but an ordinary one.
    const StatusCode base = code & 0x3FFFFFFF;
    for (StatusCode kind : {0x00000000u, 0x40000000u, 0x80000000u, 0xC0000000u}) {
      const StatusCode variant = base | kind;
      const char* got = getErrorDescription(variant);
      const char* want = reference_(variant);
      if (!sameText(got, want)) record(variant, "getErrorDescription", got, want);
    }
    // Asked once with the code as given, not for each variant, because the kind bits make no
    // difference to this lookup. Its null results are compared too, which getErrorDescription
    // would hide behind the general text.
    const char* gotMessage = errorlog::lookupFirmwareMessage(code);
    const char* wantMessage = scanFirmwareMessages(code);
    if (!sameText(gotMessage, wantMessage)) {
      record(code, "lookupFirmwareMessage", gotMessage, wantMessage);
    }
    // Counts codes and not comparisons: one step here stands for the four variants and the
    // firmware lookup.
    ++checked_;
  }

  // Runs after each test's body and gives its result. The first check stops a test from passing
  // without having compared anything, as the loops over the tables would if both counts were zero.
  // The second reports the full number of mismatches with the messages kept.
  void TearDown() override {
    EXPECT_GT(checked_, 0u);
    EXPECT_EQ(mismatchCount_, 0u) << ::testing::PrintToString(mismatches_);
  }

 private:
  // Counts every mismatch but keeps the text of only the first ten, so a thoroughly broken search
  // doesn't fill memory or the log.
  void record(StatusCode code, const char* what, const char* got, const char* want) {
    if (++mismatchCount_ > 10) return;
    // Either text may be null, and appending a null pointer to a std::string is undefined, so
    // "(null)" is put in its place. Starting from std::string makes every + a string
    // concatenation.
    mismatches_.push_back(std::string(what) + "(" + hex(code) + "): \"" + (got ? got : "(null)") +
                          "\" instead of \"" + (want ? want : "(null)") + "\"");
  }

  // Made anew with each fixture, so its three fallback scans run once per test and not once per
  // code.
  ReferenceDescription reference_;
  std::uint64_t checked_ = 0;
  std::uint64_t mismatchCount_ = 0;
  std::vector<std::string> mismatches_;
};

// The range takes in every entry of the status table except the two with a kind bit, as the
// largest of the others is 0x00100000, and all the gaps between them. Through the variants with
// bit 30 it also covers ASC 0x00 to 0x1F with every ASCQ.
TEST_F(SearchDifferential, EveryCodeBelow0x200000) {
  for (StatusCode code = 0; code < 0x200000; ++code) checkWithKindBits(code);
}

// Runs through all 65,536 values of the two bytes that the firmware lookup uses. The shift is done
// before the OR, so pair 0x845E becomes 0x45845E02.
TEST_F(SearchDifferential, EveryAscAndAscqPair) {
  for (StatusCode pair = 0; pair <= 0xFFFF; ++pair) checkWithKindBits(0x45000002 | pair << 8);
}

// Aims at the places where a binary search tends to go wrong by one: each key, the value before it
// and the value after it, the ends of both tables included.
TEST_F(SearchDifferential, EveryTableKeyAndItsNeighbours) {
  for (std::size_t i = 0; i < kStatusCodeCount; ++i) {
    // Adding 0xFFFFFFFF wraps round to minus one in 32 bits: 0x00000100 becomes 0x000000FF. For
    // the entry 0 it gives 0xFFFFFFFF, the far end of the range.
    for (StatusCode delta : {0xFFFFFFFFu, 0u, 1u}) checkWithKindBits(kStatusCodes[i].code + delta);
  }
  for (std::size_t i = 0; i < kFirmwareMessageCount; ++i) {
    const errorlog::FirmwareMessageEntry& entry = kFirmwareMessages[i];
    const StatusCode pair = static_cast<StatusCode>(entry.asc) << 8 | entry.ascq;
    for (StatusCode delta : {0xFFFFFFFFu, 0u, 1u}) {
      // The neighbour is taken of the pair and not of the whole code, where a step of one would
      // change only the ignored low byte. The mask keeps it within 16 bits: pair 0x0000 minus one
      // becomes 0xFFFF. Without it the carry would reach bits 28 and 29, and the variant meant as
      // a firmware code would be an ordinary one.
      checkWithKindBits(0x40000000 | ((pair + delta) & 0xFFFF) << 8);
    }
  }
}

// Varies all the bits together, among them 24 to 29, which the tests above leave at a few values.
// Codes with bit 28 or 29 set thus come up in number, and these must be treated as ordinary ones
// when bit 31 is clear.
TEST_F(SearchDifferential, RandomCodes) {
  // mt19937's output sequence is fixed by the language, so every run and
  // every platform checks the same codes.
  std::mt19937 random(20240603);
  // The generator's result type may be wider than 32 bits on some platforms, though its values are
  // not, so the cast loses nothing.
  for (int i = 0; i < 300000; ++i) checkWithKindBits(static_cast<StatusCode>(random()));
}

}  // namespace
