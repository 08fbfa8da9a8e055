// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Firmware error codes through the shared library, as callers use them:
// composing codes from completion status and sense data, taking them apart,
// and printing their four numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "errorlog.h"

namespace {

// Pads to eight digits, so two codes give equal strings exactly when they are equal, and a failed
// comparison prints both in a form whose fields can be read off. The text takes 10 characters and
// a terminator of the 16 bytes.
std::string hex(StatusCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// Fixed-format sense data, 18 bytes as a typical REQUEST SENSE returns them.
std::vector<std::uint8_t> fixedSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                                     std::uint8_t responseCode = 0x70) {
  // Bytes not set below stay zero. The highest one set is 13, the ASCQ, so a caller passing a
  // length of 14 covers all the fields and one passing 13 loses the ASCQ.
  std::vector<std::uint8_t> sense(18, 0);
  sense[0] = responseCode;
  sense[2] = key;
  // Counts the bytes after this one: 18 - 8 = 10.
  sense[7] = 10;  // additional sense length
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

// Descriptor-format sense data: the 8-byte header and one information
// descriptor, whose bytes land where fixed format keeps key, ASC and ASCQ,
// so reading it as fixed format gives a different code.
std::vector<std::uint8_t> descriptorSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq,
                                          std::uint8_t responseCode = 0x72) {
  // The 8-byte header plus a 12-byte descriptor. Key, ASC and ASCQ sit in bytes 1 to 3, so a
  // length of 4 already covers them.
  std::vector<std::uint8_t> sense(20, 0);
  sense[0] = responseCode;
  sense[1] = key;
  sense[2] = asc;
  sense[3] = ascq;
  sense[7] = 12;    // additional sense length
  sense[8] = 0x00;  // information descriptor
  sense[9] = 0x0A;
  sense[10] = 0x80;
  // Fills bytes 12 to 19 with 0x11, 0x22 up to 0x88. Sense built from 05/84/5E and wrongly read as
  // fixed format would take its key from byte 2 (0x84, masked to 4) and ASC and ASCQ from bytes 12
  // and 13 (0x11, 0x22). With status 0x02 that is 0x44112202 instead of 0x45845E02, so a mix-up
  // cannot pass unnoticed.
  for (std::size_t i = 12; i < 20; ++i) sense[i] = static_cast<std::uint8_t>(0x11 * (i - 11));
  return sense;
}

// Calls formVESKErrorCode with exactly length readable bytes (copied into
// an allocation of that size, so a sanitizer build catches any read past it).
StatusCode form(std::uint8_t status, const std::vector<std::uint8_t>& sense, std::uint32_t length) {
  // length must not exceed sense.size(), since the copy below reads that many bytes from it. For
  // length 0 the new array is empty but its pointer is not null, so this covers "no bytes" apart
  // from the null pointer, which has a test of its own.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[length]);
  if (length != 0) std::memcpy(exact.get(), sense.data(), length);
  return formVESKErrorCode(status, exact.get(), length);
}

// ---- formVESKErrorCode -------------------------------------------------------

struct FormCase {
  const char* name;
  std::uint8_t status;
  std::vector<std::uint8_t> sense;
  std::uint32_t length;
  // Bit 30 marks the code, with the key from bit 24, ASC from bit 16, ASCQ from bit 8 and the
  // status in the low byte: status 0x02 with 05/84/5E gives 0x45845E02.
  StatusCode expected;
};

TEST(FormVESKErrorCode, SenseLengthsAndFormats) {
  const std::vector<std::uint8_t> fixed = fixedSense(0x05, 0x84, 0x5E);
  const std::vector<std::uint8_t> descriptor = descriptorSense(0x05, 0x84, 0x5E);
  // The short lengths probe each field's last byte. The formats differ when only the ASCQ is
  // missing: fixed sense of 13 bytes still holds the ASC in byte 12, yet the code carries neither,
  // while a descriptor of 3 bytes keeps its ASC and gives 0x45840002. A status of 0 yields code 0
  // whatever the sense data says.
  const FormCase cases[] = {
      {"good status ignores sense data", 0x00, fixed, 18, 0x00000000},
      {"fixed, full", 0x02, fixed, 18, 0x45845E02},
      {"fixed, ASCQ just covered", 0x02, fixed, 14, 0x45845E02},
      {"fixed, ASCQ cut off: no ASC either", 0x02, fixed, 13, 0x45000002},
      {"fixed, key just covered", 0x02, fixed, 3, 0x45000002},
      {"fixed, key cut off", 0x02, fixed, 2, 0x40000002},
      {"fixed, one byte", 0x02, fixed, 1, 0x40000002},
      {"no sense bytes", 0x02, fixed, 0, 0x40000002},
      {"status byte kept whole", 0xFF, fixed, 18, 0x45845EFF},
      {"key flags masked", 0x02, fixedSense(0xE5, 0x84, 0x5E), 18, 0x45845E02},
      {"response code 0 reads as fixed", 0x02, fixedSense(0x05, 0x84, 0x5E, 0x00), 18, 0x45845E02},
      {"deferred fixed", 0x02, fixedSense(0x05, 0x84, 0x5E, 0x71), 18, 0x45845E02},
      {"fixed with valid bit", 0x02, fixedSense(0x05, 0x84, 0x5E, 0xF0), 18, 0x45845E02},
      {"unknown response code reads as fixed", 0x02, fixedSense(0x05, 0x84, 0x5E, 0x7F), 18,
       0x45845E02},
      {"descriptor, full", 0x02, descriptor, 20, 0x45845E02},
      {"descriptor, header only", 0x02, descriptor, 8, 0x45845E02},
      {"descriptor, ASCQ just covered", 0x02, descriptor, 4, 0x45845E02},
      {"descriptor, ASCQ cut off", 0x02, descriptor, 3, 0x45840002},
      {"descriptor, ASC cut off", 0x02, descriptor, 2, 0x45000002},
      {"descriptor, key cut off", 0x02, descriptor, 1, 0x40000002},
      {"descriptor, good status", 0x00, descriptor, 20, 0x00000000},
      {"deferred descriptor", 0x02, descriptorSense(0x05, 0x84, 0x5E, 0x73), 20, 0x45845E02},
      {"descriptor with bit 7 set", 0x02, descriptorSense(0x05, 0x84, 0x5E, 0xF2), 20, 0x45845E02},
      {"descriptor reserved bits masked", 0x02, descriptorSense(0xF5, 0x84, 0x5E), 20, 0x45845E02},
      {"ILLEGAL REQUEST 24/00 as descriptor", 0x02, descriptorSense(0x05, 0x24, 0x00), 8,
       0x45240002},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(hex(form(c.status, c.sense, c.length)), hex(c.expected)) << c.name;
  }
}

TEST(FormVESKErrorCode, NullSenseIsNoSenseData) {
  // Calls the function directly, because form never passes a null pointer. The nonzero lengths, up
  // to the largest, show that the pointer decides before the length does: trusting the length
  // would read through null.
  for (std::uint32_t length : {0u, 1u, 3u, 14u, 18u, 0xFFFFFFFFu}) {
    EXPECT_EQ(formVESKErrorCode(0x02, nullptr, length), 0x40000002u) << length;
    EXPECT_EQ(formVESKErrorCode(0x00, nullptr, length), 0u) << length;
  }
}

TEST(FormVESKErrorCode, BothFormatsGiveTheSameCode) {
  struct Fields {
    std::uint8_t status, key, asc, ascq;
  };
  const Fields samples[] = {
      {0x02, 0x05, 0x84, 0x5E}, {0x02, 0x05, 0x24, 0x00}, {0x02, 0x0B, 0x00, 0x03},
      {0x08, 0x0F, 0xFF, 0xFF}, {0x01, 0x00, 0x00, 0x00}, {0x02, 0x03, 0x88, 0x7B},
  };
  for (const Fields& f : samples) {
    // Builds the code independently of the library; 08 with 0F/FF/FF gives 0x4FFFFF08. Sample keys
    // must stay within four bits, or they would spill into bit 28 and above. The casts make the
    // shifts work on StatusCode rather than on a promoted int.
    const StatusCode expected = 0x40000000u | static_cast<StatusCode>(f.key) << 24 |
                                static_cast<StatusCode>(f.asc) << 16 |
                                static_cast<StatusCode>(f.ascq) << 8 | f.status;
    const std::vector<std::uint8_t> fixed = fixedSense(f.key, f.asc, f.ascq);
    const std::vector<std::uint8_t> descriptor = descriptorSense(f.key, f.asc, f.ascq);
    EXPECT_EQ(hex(form(f.status, fixed, 18)), hex(expected));
    EXPECT_EQ(hex(form(f.status, descriptor, 20)), hex(expected));
  }
}

TEST(FormVESKErrorCode, ComposedCodesAreDescribed) {
  EXPECT_STREQ(getErrorDescription(form(0x02, fixedSense(0x05, 0x84, 0x5E), 18)),
               "invalid RAID level");
  // Eight bytes are the header alone, which is enough for the description to be found.
  EXPECT_STREQ(getErrorDescription(form(0x02, descriptorSense(0x05, 0x88, 0x7B), 8)),
               "physical drive is in PFA condition");
  // No ASC or ASCQ: ASCQ 0, the common "success".
  EXPECT_STREQ(getErrorDescription(formVESKErrorCode(0x02, nullptr, 0)), "success");
}

// ---- Field getters -------------------------------------------------------------

struct FieldCase {
  StatusCode code;
  std::uint8_t isFirmware, senseKey, asc, ascq, status;
};

TEST(VESKErrorFields, ExtractedFromAnyCode) {
  // The getters cut out their bits even when the code is no firmware code: 0x00000402 gives ASCQ
  // 0x04 and status 0x02. The firmware test is stricter than bit 30 alone, as 0xC0000000 and
  // 0x50000000 have that bit set and still give 0.
  const FieldCase cases[] = {
      {0x45845E02, 1, 0x5, 0x84, 0x5E, 0x02}, {0x40000000, 1, 0x0, 0x00, 0x00, 0x00},
      {0x4FFFFFFF, 1, 0xF, 0xFF, 0xFF, 0xFF}, {0x3FFFFFFF, 0, 0xF, 0xFF, 0xFF, 0xFF},
      {0xC0000000, 0, 0x0, 0x00, 0x00, 0x00}, {0x50000000, 0, 0x0, 0x00, 0x00, 0x00},
      {0x00000402, 0, 0x0, 0x00, 0x04, 0x02}, {0xFEDCBA98, 0, 0xE, 0xDC, 0xBA, 0x98},
      {0x00000000, 0, 0x0, 0x00, 0x00, 0x00},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(hex(c.code));
    EXPECT_EQ(isVESKErrorCode(c.code), c.isFirmware);
    EXPECT_EQ(getVESKErrorSenseKey(c.code), c.senseKey);
    EXPECT_EQ(getVESKErrorAsc(c.code), c.asc);
    EXPECT_EQ(getVESKErrorAscq(c.code), c.ascq);
    EXPECT_EQ(getVESKErrorStatus(c.code), c.status);
  }
}

// ---- getVESKErrorDescription ---------------------------------------------------

constexpr char kSentinel = '\x5A';

struct DescribeCase {
  StatusCode code;
  const char* text;
};

TEST(VESKErrorDescription, SixtyBytesHoldTheTextExactly) {
  const DescribeCase cases[] = {
      {0x45845E02, "completion status: 0x02 sense key: 0x5 asc: 0x84 ascq: 0x5E"},
      {0x40000000, "completion status: 0x00 sense key: 0x0 asc: 0x00 ascq: 0x00"},
      {0x4FFFFFFF, "completion status: 0xFF sense key: 0xF asc: 0xFF ascq: 0xFF"},
      {0x4A0B0C0D, "completion status: 0x0D sense key: 0xA asc: 0x0B ascq: 0x0C"},
      // Only bit 30 is tested, so these are described too.
      {0xC0000000, "completion status: 0x00 sense key: 0x0 asc: 0x00 ascq: 0x00"},
      {0x50000000, "completion status: 0x00 sense key: 0x0 asc: 0x00 ascq: 0x00"},
      {0x7F123456, "completion status: 0x56 sense key: 0xF asc: 0x12 ascq: 0x34"},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(hex(c.code));
    // Checks the table itself: 59 characters and the terminator make the 60 bytes allocated below,
    // and the last comparison reads exactly 59.
    ASSERT_EQ(std::strlen(c.text), 59u);
    std::unique_ptr<char[]> exact(new char[60]);
    // Without the fill, a zero already in the memory could pass for a terminator the function
    // never wrote.
    std::memset(exact.get(), kSentinel, 60);
    ASSERT_EQ(getVESKErrorDescription(c.code, exact.get(), 60), 0u);
    EXPECT_EQ(exact[59], '\0');
    EXPECT_EQ(std::string(exact.get(), 59), c.text);
  }
}

TEST(VESKErrorDescription, WritesNothingPastTheText) {
  char buffer[256];
  std::memset(buffer, kSentinel, sizeof buffer);
  ASSERT_EQ(getVESKErrorDescription(0x45845E02, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "completion status: 0x02 sense key: 0x5 asc: 0x84 ascq: 0x5E");
  // The terminator is at index 59, so checking starts at 60. Padding the rest of the buffer with
  // zeros would fail here too.
  for (std::size_t i = 60; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], kSentinel) << i;
}

struct RejectCase {
  const char* name;
  StatusCode code;
  bool nullBuffer;
  std::uint32_t size;
  StatusCode expected;
};

TEST(VESKErrorDescription, RejectedCallsLeaveTheBufferUntouched) {
  // A null buffer or a clear bit 30 gives 0x0402 and is decided before the size, so null with size
  // 0 is not 0x0107. A size of 59 is refused outright rather than filled with shortened text.
  const RejectCase cases[] = {
      {"one byte short", 0x45845E02, false, 59, 0x0107},
      {"size 0", 0x45845E02, false, 0, 0x0107},
      {"bit 30 clear", 0x05845E02, false, 60, 0x0402},
      // Only bit 30 admits a code: bits 29 and 28 without it do not.
      {"bit 29 without bit 30", 0x25845E02, false, 60, 0x0402},
      {"bit 28 without bit 30", 0x15845E02, false, 60, 0x0402},
      {"bits 31, 29 and 28 without bit 30", 0xBFFFFFFF, false, 256, 0x0402},
      {"pending only", 0x80000000, false, 256, 0x0402},
      {"zero code", 0x00000000, false, 256, 0x0402},
      {"bit 30 clear outranks size", 0x05845E02, false, 59, 0x0402},
      {"null buffer", 0x45845E02, true, 60, 0x0402},
      {"null buffer, no size", 0x45845E02, true, 0, 0x0402},
  };
  for (const RejectCase& c : cases) {
    char buffer[256];
    std::memset(buffer, kSentinel, sizeof buffer);
    const StatusCode result =
        getVESKErrorDescription(c.code, c.nullBuffer ? nullptr : buffer, c.size);
    EXPECT_EQ(hex(result), hex(c.expected)) << c.name;
    // Compares all 256 bytes, so a rejected call may not even store an empty string at the start.
    const std::string untouched(sizeof buffer, kSentinel);
    EXPECT_EQ(std::string(buffer, sizeof buffer), untouched) << c.name;
  }
}

}  // namespace
