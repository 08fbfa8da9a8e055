// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Firmware error codes: the SCSI completion status and sense data of a
// failed controller command folded into one status code (status_codes.h
// gives the layout), and taken apart.
#include <cstdint>
#include <cstdio>

#include "errorlog.h"
#include "status_codes.h"

using namespace errorlog;

namespace {

// "completion status: 0xSS sense key: 0xK asc: 0xAA ascq: 0xQQ": every
// field is masked to its width, so the text always has this length.
constexpr std::uint32_t kDescriptionLength = ERRORLOG_VESK_DESCRIPTION_SIZE - 1;

struct SenseFields {
  std::uint8_t key;
  std::uint8_t asc;
  std::uint8_t ascq;
};

// Sense data come in two formats. Response codes 0x72 and 0x73 mark
// descriptor format (key, ASC, ASCQ in bytes 1 to 3); every other value,
// including the 0 that many callers leave there, is read as fixed format
// (key in byte 2, ASC and ASCQ in bytes 12 and 13). A field is taken only
// when length covers its byte, and fixed format takes ASC and ASCQ only
// together. sense must hold length readable bytes, or be null for none.
SenseFields readSense(const std::uint8_t* sense, std::uint32_t length) {
  SenseFields fields{0, 0, 0};
  if (sense == nullptr || length == 0) return fields;
  const std::uint8_t responseCode = sense[0] & 0x7F;
  if (responseCode == 0x72 || responseCode == 0x73) {
    if (length >= 2) fields.key = sense[1] & 0x0F;
    if (length >= 3) fields.asc = sense[2];
    if (length >= 4) fields.ascq = sense[3];
  } else {
    if (length >= 3) fields.key = sense[2] & 0x0F;
    if (length >= 14) {
      fields.asc = sense[12];
      fields.ascq = sense[13];
    }
  }
  return fields;
}

}  // namespace

extern "C" {

// A good completion is no error, whatever the sense data say.
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL formVESKErrorCode(uint8_t status, const uint8_t* sense,
                                                           uint32_t senseLength) {
  if (status == 0) return 0;
  const SenseFields fields = readSense(sense, senseLength);
  return firmware::compose(fields.key, fields.asc, fields.ascq, status);
}

ERRORLOG_EXPORT uint8_t ERRORLOG_CALL isVESKErrorCode(StatusCode code) {
  return firmware::isCode(code) ? 1 : 0;
}

ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAsc(StatusCode code) {
  return firmware::asc(code);
}

ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAscq(StatusCode code) {
  return firmware::ascq(code);
}

ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorSenseKey(StatusCode code) {
  return firmware::senseKey(code);
}

ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorStatus(StatusCode code) {
  return firmware::status(code);
}

// The buffer is written only on success, so a caller's old text survives a
// rejected call. Only the firmware bit is tested, so codes that
// isVESKErrorCode rejects, such as 0xC0000000 and 0x50000000, are described
// too.
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL getVESKErrorDescription(StatusCode code, char* buffer,
                                                                 uint32_t bufferSize) {
  if ((code & firmware::kBit) == 0 || buffer == nullptr) return kStatusInvalidParameter;
  if (bufferSize < kDescriptionLength + 1) return kStatusBufferTooSmall;
  std::snprintf(
      buffer, bufferSize, "completion status: 0x%02X sense key: 0x%01X asc: 0x%02X ascq: 0x%02X",
      static_cast<unsigned>(getVESKErrorStatus(code)),
      static_cast<unsigned>(getVESKErrorSenseKey(code)),
      static_cast<unsigned>(getVESKErrorAsc(code)), static_cast<unsigned>(getVESKErrorAscq(code)));
  return kStatusOk;
}

}  // extern "C"
