// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The two tables of the status code catalogue, and the build's checks of
// them (the declarations are in status_tables.h).
#include "status_tables.h"

#include <iterator>

#include "status_codes.h"

namespace errorlog {

// One entry to a line, texts unbroken, so that a text seen in a log is found
// here by searching for it.
// clang-format off
constexpr StatusCodeEntry kStatusCodes[] = {
    {0x0000, "no error"},
    {0x0001, "unknown error"},
    {0x0100, "not found"},
    {0x0101, "out of memory"},
    {0x0102, "operation has timed out"},
    {0x0103, "file is not found"},
    {0x0104, "not supported"},
    {0x0105, "operation failed. Usually due to some system error"},
    {0x0106, "program error. Please contact the technical support"},
    {0x0107, "buffer is too small"},
    {0x0108, "the requested service is busy"},
    {0x0109, "not implemented"},
    {0x010A, "out of range"},
    {0x010B, "invalid version"},
    {0x010C, "process has been forked. The program continues in background."},
    {0x010D, "firmware interface is not available."},
    {0x010E, "system may be locked by another user."},
    {0x010F, "current session does not own the lock to the subsystem."},
    {0x0110, "the lock has expired."},
    {0x0111, "the program is already running."},
    {0x0113, "the file path is too long"},
    {0x0114, "invalid CDB length"},
    {0x0140, "failed to get file from the TFTP server"},
    {0x0141, "failed to put file to the TFTP server"},
    {0x0180, "invalid IP address type"},
    {0x0200, "invalid username"},
    {0x0201, "invalid password"},
    {0x0202, "invalid username or password"},
    {0x0203, "two passwords do not match"},
    {0x0204, "not authorized"},
    {0x0205, "the session is not active. Login is required"},
    {0x0400, "invlaid command or request group"},
    {0x0401, "invalid command or request"},
    {0x0402, "invalid parameter"},
    {0x0403, "missing parameter"},
    {0x0404, "command line is too long"},
    {0x0405, "command line is blank"},
    {0x0406, "invalid data buffer"},
    {0x0407, "invalid count"},
    {0x0408, "command line is for comments"},
    {0x0410, "the specified firmware command is not supported."},
    {0x1000, "the Ostrel API has not been initialized"},
    {0x1001, "the Ostrel API has already been initialized"},
    {0x1002, "invalid Ostrel API version"},
    {0x1003, "the Ostrel API plug-ins are not available"},
    {0x1004, "failed to load the Ostrel API plug-in"},
    {0x1005, "failed to get the Ostrel API function of the plug-in"},
    {0x1006, "invalid Ostrel API plug-in index"},
    {0x1010, "discover is in progress"},
    {0x1100, "request queue is empty"},
    {0x1101, "invalid request format"},
    {0x1102, "request has timed out"},
    {0x1103, "request is pending"},
    {0x1104, "request failed"},
    {0x1105, "communication error"},
    {0x1106, "message queue not available"},
    {0x2000, "command can not be processed in an active sesison. Please logout first."},
    {0x2001, "output line is too long"},
    {0x2010, "invalid action"},
    {0x2011, "the specified action does not apply to the command"},
    {0x2012, "invalid option for this command and/or action"},
    {0x2013, "invalid setting parameters"},
    {0x2014, "setting parameters too long"},
    {0x2015, "missing quote in parameters"},
    {0x2030, "invalid bga rate"},
    {0x2031, "invalid IP address or Type"},
    {0x2032, "invalid setting for date"},
    {0x2033, "invalid setting for time"},
    {0x4000, "device not found"},
    {0x4001, "invalid device id"},
    {0x4002, "duplicated device id"},
    {0x4008, "subsystem not found"},
    {0x4009, "invalid subsystem path index"},
    {0x4010, "controller not found"},
    {0x4011, "invalid controller id"},
    {0x4012, "duplicated controller id"},
    {0x4013, "invalid controller debug level"},
    {0x4020, "physical drive not found"},
    {0x4021, "physical drive in use"},
    {0x4022, "not enough free space on physical drive"},
    {0x4023, "invalid physical drive id"},
    {0x4024, "duplicated physical drive id"},
    {0x4030, "logical drive not found"},
    {0x4031, "invalid logical drive id"},
    {0x4032, "duplicated logical drive id"},
    {0x4040, "disk array not found"},
    {0x4041, "invalid disk array id"},
    {0x4042, "duplicated disk array id"},
    {0x4043, "invalid physical drive sequence number in disk array"},
    {0x4050, "iscsi port not found"},
    {0x4051, "mgmt port not found"},
    {0x4052, "invalid port id"},
    {0x4053, "invalid enclosure id"},
    {0x4054, "invalid battery id"},
    {0x4055, "invalid iscsi node id"},
    {0x4056, "invalid iscsi session id"},
    {0x4060, "initaitor not found"},
    {0x4061, "invalid initiator index"},
    {0x4062, "duplicated initiator index"},
    {0x4070, "LMM entry not found"},
    {0x4071, "invalid LMM entry index"},
    {0x4072, "invalid LMM entry LUN value"},
    {0x4073, "duplicated LMM entry index"},
    {0x4074, "duplicated LMM entry LUN value"},
    {0x8000, "reach the max number of logical drives per disk array"},
    {0x8001, "reach the max number of physical drives per disk array"},
    {0x8002, "reach the max number of logical drives per controller"},
    {0x8003, "reach the max number of disk arrays to which a spare can dedicate"},
    {0x8004, "reach the max number of dedicated spares that a disk array can have"},
    {0x8005, "reach the max number of fragments per disk array"},
    {0x8010, "assocaited disk array(s) are specified for global spare"},
    {0x8011, "no associated disk array is specified for dedicated spare"},
    {0x8012, "invalid size"},
    {0x8013, "invalid stripe size"},
    {0x8014, "can't create ld of the specified raid level"},
    {0x8015, "invalid raid level"},
    {0x8016, "invalid axle"},
    {0x8017, "invalid write policy"},
    {0x8018, "invalid read policy"},
    {0x8019, "invalid logical drive configuration"},
    {0x8020, "not enough free space on the disk array"},
    {0x8021, "omit the disk array fragment because its size is too small"},
    {0x8022, "invalid page code"},
    {0x8030, "there is not any change to the settings"},
    {0x8040, "cannot proceed migration"},
    {0x8050, "not ready to start flash process"},
    {0x8051, "error transfering image"},
    {0x8052, "error flashing image"},
    {0x8053, "invalid flash image"},
    {0x10000, "the background activity is not running."},
    {0x20000, "event not found"},
    {0x20001, "invalid event location"},
    {0x40000, "reach the max number of schedules"},
    {0x40001, "the specified schedule not found"},
    {0x40010, "schedule already exists for the specified device"},
    {0x40011, "invalid schedule type"},
    {0x40012, "the schedule is invalid"},
    {0x100000, "CIM exception"},
    {0x40000000, "f/w returns an error code"},
    {0x80000000, "request is pending"},
};

// Common results first (ASC 0, found by ASCQ alone), then the results of one
// ASC each. Texts repeat across ASCs on purpose: each activity reports the
// same condition under its own ASC.
constexpr FirmwareMessageEntry kFirmwareMessages[] = {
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

namespace {

// Guards the binary search in findStatusText: std::lower_bound halves the table on the assumption
// that codes rise, so a row out of place could make a listed code look missing and come back as
// "unknown error". Comparing each row with the one before it is enough, since a rise at every step
// means a rise over the whole table.
constexpr bool statusCodesAscend() {
  // Starts at 1 because each step looks back at row i - 1. A table of one row would run no step
  // and count as ascending.
  for (std::size_t i = 1; i < std::size(kStatusCodes); ++i) {
    // Equality fails as well as a fall: of two rows with the same code the search would stop at
    // the first, and the second text could never be shown. Gaps are fine, as from 0x0111 to
    // 0x0113. The last step compares 0x40000000 with 0x80000000, which rises only because
    // StatusCode is not a signed 32-bit type.
    if (kStatusCodes[i - 1].code >= kStatusCodes[i].code) return false;
  }
  return true;
}

// The same neighbour check for the firmware table, which lookupFirmwareMessage searches with
// std::lower_bound. The order is that of firmwareMessageKey, not of either byte alone, so this
// check and the search must go on using the same key function.
constexpr bool firmwareMessagesAscend() {
  for (std::size_t i = 1; i < std::size(kFirmwareMessages); ++i) {
    const FirmwareMessageEntry& prev = kFirmwareMessages[i - 1];
    const FirmwareMessageEntry& next = kFirmwareMessages[i];
    // ASC outweighs ASCQ in the key. From {0x81, 0x53} to {0x84, 0x50} the ASCQ falls, but the ASC
    // rises and so does the key, and the pair passes. Within one ASC the ASCQ must rise, as from
    // {0x85, 0x59} to {0x85, 0x71}. A repeated pair gives equal keys and fails, while a repeated
    // text under another ASC is no concern here.
    if (firmwareMessageKey(prev.asc, prev.ascq) >= firmwareMessageKey(next.asc, next.ascq)) {
      return false;
    }
  }
  return true;
}

// Common ASCQs are looked up under ASC 0 only, so an entry with a common
// ASCQ under any other ASC could never be found.
constexpr bool firmwareMessagesReachable() {
  // Looks at each row by itself, so it finds a misplaced common ASCQ even where the table is in
  // perfect order; the ascending check alone would let such a row through.
  for (const FirmwareMessageEntry& entry : kFirmwareMessages) {
    // For example, a row {0x85, 0x21} would sort correctly between its neighbours, but a code with
    // those bytes is searched by the key 0x21 alone and gets the text of {0x00, 0x21}, "invalid
    // command". The lowest ASCQ now used under a nonzero ASC is 0x50, in {0x84, 0x50}, one above
    // the common range. ASC 0 itself is free to hold ASCQs on either side of the limit.
    if (entry.ascq <= kLastCommonAscq && entry.asc != 0) return false;
  }
  return true;
}

// A template because the two tables have different entry types; all it asks of Entry is a member
// named text. The array is taken by reference so that it does not decay to a pointer, which would
// lose N and with it the range-based loop.
template <typename Entry, std::size_t N>
constexpr bool allTextsPresent(const Entry (&table)[N]) {
  for (const Entry& entry : table) {
    // Null is tested first, since reading text[0] through a null pointer is not allowed in a
    // constant expression and would stop the build with a less helpful error than the assertion's
    // message. A null text matters to the callers too: getErrorDescription takes null from either
    // lookup to mean that the code is not listed, and would answer with a general text instead.
    if (entry.text == nullptr || entry.text[0] == '\0') return false;
  }
  return true;
}

// The array takes its length from its rows, while kStatusCodeCount is a separate constant, so
// adding or removing a row means changing the constant in the same edit.
static_assert(std::size(kStatusCodes) == kStatusCodeCount, "status code count");
// Same rule for the firmware table: its row count and kFirmwareMessageCount change together.
static_assert(std::size(kFirmwareMessages) == kFirmwareMessageCount, "firmware message count");
// To add a code, put its row at its sorted place rather than at the end. A new 0x0112, for
// instance, belongs between 0x0111 and 0x0113.
static_assert(statusCodesAscend(), "status codes must strictly ascend: no duplicates, no disorder");
// This also keeps the rows of ASC 0 at the front, where a common result is found with its ASCQ as
// the whole key.
static_assert(firmwareMessagesAscend(),
              "firmware messages must strictly ascend by ASC and ASCQ: no duplicates");
// Order and reachability are separate conditions, and lookupFirmwareMessage depends on both to
// find each row.
static_assert(firmwareMessagesReachable(), "every firmware message must be reachable");
// The rows that getErrorDescription reads by fixed index are returned without a null test, so its
// promise never to return null rests on this check.
static_assert(allTextsPresent(kStatusCodes) && allTextsPresent(kFirmwareMessages),
              "every entry needs its text");

// The position of code in the status code table.
constexpr std::size_t statusIndex(StatusCode code) {
  // A plain scan from the front, which gives the right position whether or not the table is
  // sorted. It serves the assertions below only, so its cost falls on the build and not on a
  // lookup.
  for (std::size_t i = 0; i < std::size(kStatusCodes); ++i) {
    // The first match is the only one, because the codes strictly ascend. With the present rows,
    // 0x0000 gives 0, 0x0001 gives 1 and 0x0100 gives 2.
    if (kStatusCodes[i].code == code) return i;
  }
  // One past the last valid position stands for "not listed". 0x0112, which has no row, gives this
  // value, and libraryCodesListed tests for it.
  return std::size(kStatusCodes);
}

// The texts of a firmware result the table lacks and of a pending request
// stand under the kind's bits alone.
static_assert(statusIndex(0x00000001) == kUnknownErrorIndex,
              "kUnknownErrorIndex must be where the table holds \"unknown error\"");
// getErrorDescription uses this index without a search when lookupFirmwareMessage finds nothing,
// as for ASC 0x91 with ASCQ 0x52. The row stands near the end of the table, so each new row with a
// lower code moves it down by one, and the constant has to follow or callers would get a
// neighbouring row's text.
static_assert(
    statusIndex(firmware::kKind) == kFirmwareErrorIndex,
    "kFirmwareErrorIndex must be where the table holds the text of unlisted firmware results");
// This row is last, so its index also moves with every row added before it. It answers for every
// code with bit 31 set, whatever the other bits: 0x80000000 and 0xC0000000 both get this text.
// Rows with higher codes would serve no purpose, because the pending test comes before any search.
static_assert(statusIndex(firmware::kPendingBit) == kPendingIndex,
              "kPendingIndex must be where the table holds the pending text");

// Ties the codes in status_codes.h to this table, so that getErrorDescription does not answer
// "unknown error" for a code the library itself returns.
constexpr bool libraryCodesListed() {
  // Walks the array and not the enumeration, which C++ offers no way to loop over. A new
  // enumerator is therefore checked only once it is added to kLibraryStatusCodes as well.
  for (StatusCode code : kLibraryStatusCodes) {
    // Any position below the table's size will do, since these codes are found by search and not
    // by a fixed index. Their rows may move freely as the table grows.
    if (statusIndex(code) == std::size(kStatusCodes)) return false;
  }
  return true;
}
// A failure here means that a code in kLibraryStatusCodes has no row: add the row in order, then
// adjust the count and the fixed indexes that it shifts.
static_assert(libraryCodesListed(), "every code the library returns must have its text");

}  // namespace

}  // namespace errorlog
