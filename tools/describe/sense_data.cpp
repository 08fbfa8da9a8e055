// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "sense_data.h"

#include <algorithm>
#include <cstddef>

#include "codes.h"

namespace describe {
namespace {

using Kind = SenseFact::Kind;

// Joins count bytes, highest first: 01 02 gives 0x0102, or 258. Eight bytes fill the result; with
// more, the first ones would be shifted out. The caller makes sure that the bytes are there.
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// A fact has a name, a label, a shown text, a kind and a numeric value. Several callers leave the
// name or the label empty and split one finding into a labelled line and separate named values.
// For text the numeric value is 0.
SenseFact text(std::string name, std::string label, std::string shown) {
  return SenseFact{std::move(name), std::move(label), std::move(shown), Kind::kText, 0};
}

// Keeps the value beside its shown form, so that hex in the text does not cost the number.
SenseFact number(std::string name, std::string label, std::uint64_t value, std::string shown) {
  return SenseFact{std::move(name), std::move(label), std::move(shown), Kind::kNumber, value};
}

SenseFact decimal(std::string name, std::string label, std::uint64_t value) {
  return number(std::move(name), std::move(label), value, std::to_string(value));
}

// Flags have no label; where a labelled form is wanted, the callers add a text fact of their own.
SenseFact flag(std::string name, bool value) {
  return SenseFact{std::move(name), "", value ? "yes" : "no", Kind::kFlag, value ? 1u : 0u};
}

// "25.00%", computed as sg3_utils shows a progress indication.
std::string progressText(std::uint64_t progress) {
  // The progress is a fraction of 65536: 0x4000 is 16384 * 100 / 65536 = 25 whole percent with
  // remainder 0.
  const std::uint64_t whole = progress * 100 / 65536;
  // The remainder is at most 65535, and divided by 656 that gives 99, so the hundredths never need
  // a third digit: 0xFFFF shows as 99.99%.
  const std::uint64_t hundredths = (progress * 100 % 65536) / 656;
  return std::to_string(whole) + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) +
         "%";
}

// Gives the percentage for reading and the raw 16 bits under a name of their own, as the
// percentage is rounded down.
void addProgress(std::vector<SenseFact>* facts, std::uint64_t progress) {
  facts->push_back(text("progress", "progress indication", progressText(progress)));
  facts->push_back(number("progress_raw", "", progress, hex(progress)));
}

// A field pointer (ILLEGAL REQUEST) or segment pointer (COPY ABORTED):
// its flags byte, then a 16-bit byte number.
void addPointer(std::vector<SenseFact>* facts, const char* name, const char* label,
                const std::uint8_t* field, std::uint8_t inFlag, const char* inSet,
                const char* inClear) {
  // The two bytes after the flags byte. Of the flags, bit 3 says whether the bit number in bits 2
  // to 0 means anything, and inFlag picks what the pointer points into. As a field pointer, CA 00
  // 02 has 0x40 and 0x08 set and reads "byte 2 bit 2 of the CDB".
  const std::uint64_t byte = bigEndian(field + 1, 2);
  const bool bitValid = (field[0] & 0x08) != 0;
  const unsigned bit = field[0] & 0x07u;
  const char* const in = (field[0] & inFlag) != 0 ? inSet : inClear;
  std::string shown = "byte " + std::to_string(byte);
  if (bitValid) shown += " bit " + std::to_string(bit);
  facts->push_back(text(name, label, shown + " of the " + in));
  const std::string prefix(name);
  facts->push_back(text(prefix + "_in", "", in));
  facts->push_back(decimal(prefix + "_byte", "", byte));
  // Left out rather than given as 0 when the bit number is not valid, since bit 0 is a real
  // position.
  if (bitValid) facts->push_back(decimal(prefix + "_bit", "", bit));
}

// The three bytes of a sense-key-specific field: what they mean depends on
// the sense key.
void addSenseKeySpecific(std::vector<SenseFact>* facts, std::uint8_t key,
                         const std::uint8_t* field) {
  // The field is three bytes long, and the caller must have checked that they are there. In the
  // keys decoded as a progress, retry count or pointer, the last two bytes are the number.
  switch (key) {
    case 0x5:
      addPointer(facts, "field_pointer", "field pointer", field, 0x40, "CDB", "parameter data");
      break;
    case 0x0:
    case 0x2: addProgress(facts, bigEndian(field + 1, 2)); break;
    case 0x1:
    case 0x3:
    case 0x4:
      facts->push_back(
          decimal("actual_retry_count", "actual retry count", bigEndian(field + 1, 2)));
      break;
    case 0xA:
      addPointer(facts, "segment_pointer", "segment pointer", field, 0x20, "segment descriptor",
                 "parameter list");
      break;
    case 0x6: {
      const bool overflow = (field[0] & 0x01) != 0;
      // This condition is a single bit, given once as a labelled sentence and once as a named
      // flag.
      facts->push_back(
          text("", "unit attention condition queue", overflow ? "overflowed" : "not overflowed"));
      facts->push_back(flag("unit_attention_overflow", overflow));
      break;
    }
    default:
      // For the remaining sense keys the bytes are shown raw, so nothing the device sent is lost.
      facts->push_back(text("sense_key_specific", "sense-key-specific bytes", hexBytes(field, 3)));
      break;
  }
}

// FILEMARK, EOM and ILI, as flags and as the text of those set.
void addStreamFlags(std::vector<SenseFact>* facts, std::uint8_t bits) {
  std::string set;
  // Joins the names of the set bits with blanks: 0xC0 gives "FILEMARK EOM".
  const auto mark = [&set](bool on, const char* name) {
    if (!on) return;
    if (!set.empty()) set += " ";
    set += name;
  };
  mark((bits & 0x80) != 0, "FILEMARK");
  mark((bits & 0x40) != 0, "EOM");
  mark((bits & 0x20) != 0, "ILI");
  // The text appears only when a bit is set, while the three flags below are added either way. A
  // caller that wants "none" shown has to add it itself, as the stream commands descriptor does.
  if (!set.empty()) facts->push_back(text("", "flags", set));
  facts->push_back(flag("filemark", (bits & 0x80) != 0));
  facts->push_back(flag("eom", (bits & 0x40) != 0));
  facts->push_back(flag("ili", (bits & 0x20) != 0));
}

// The label tells when the VALID bit is clear, so a value shown without it is not mistaken for a
// confirmed one.
void addInformation(std::vector<SenseFact>* facts, std::uint64_t value, bool valid) {
  facts->push_back(number("information", valid ? "information" : "information (VALID bit clear)",
                          value, hex(value)));
  facts->push_back(flag("information_valid", valid));
}

// SAT's fixed format of ATA PASS-THROUGH results (ASC 0x00, ASCQ 0x1d):
// the information and command-specific fields hold the ATA registers.
// A '+' after count or LBA: their upper bits are not zero, and the ATA
// pass-through results log has them.
void decodeAtaPassThrough(const std::vector<std::uint8_t>& b, SenseData* sense) {
  std::vector<SenseFact>& facts = sense->facts;
  // Byte 8 packs several things: bit 7 extend, bit 6 count upper part, bit 5 LBA upper part, bits
  // 3 to 0 the log index. For 0xC1 that is extend 1, a '+' after count, none after the LBA, and
  // log index 1.
  const bool countUpper = (b[8] & 0x40) != 0;
  const bool lbaUpper = (b[8] & 0x20) != 0;
  // The note is added and decoding goes on: the registers are shown with another sense key too.
  if (sense->senseKey != 0x1) {
    facts.push_back(
        text("", "note", "SAT returns these registers with RECOVERED ERROR, not this sense key"));
  }
  // One labelled line holds all the registers for reading; the facts after it give the same values
  // one by one, by name and without a label.
  facts.push_back(text("", "ATA registers",
                       "error " + hex(b[3], 2) + ", status " + hex(b[4], 2) + ", device " +
                           hex(b[5], 2) + ", count(7:0) " + hex(b[6], 2) + (countUpper ? "+" : "") +
                           ", extend " + std::to_string(b[8] >> 7) + ", log index " +
                           hex(b[8] & 0x0Fu) + ", lba high, mid, low(7:0) " + hex(b[9], 2) + ", " +
                           hex(b[10], 2) + ", " + hex(b[11], 2) + (lbaUpper ? "+" : "")));
  facts.push_back(number("ata_error", "", b[3], hex(b[3], 2)));
  facts.push_back(number("ata_status", "", b[4], hex(b[4], 2)));
  facts.push_back(number("ata_device", "", b[5], hex(b[5], 2)));
  facts.push_back(number("ata_count", "", b[6], hex(b[6], 2)));
  facts.push_back(flag("ata_count_upper_nonzero", countUpper));
  facts.push_back(decimal("ata_extend", "", b[8] >> 7));
  facts.push_back(number("ata_log_index", "", b[8] & 0x0Fu, hex(b[8] & 0x0Fu)));
  facts.push_back(number("ata_lba_high", "", b[9], hex(b[9], 2)));
  facts.push_back(number("ata_lba_mid", "", b[10], hex(b[10], 2)));
  facts.push_back(number("ata_lba_low", "", b[11], hex(b[11], 2)));
  facts.push_back(flag("ata_lba_upper_nonzero", lbaUpper));
}

// Decodes the fixed format, with fields at set byte positions. Every field is tested against
// usedLength, not the size of the data, because bytes past the additional length do not belong to
// the sense data even when they were pasted.
void decodeFixed(const std::vector<std::uint8_t>& b, SenseData* sense) {
  const std::size_t used = sense->usedLength;
  std::vector<SenseFact>& facts = sense->facts;
  if (used > 2) {
    sense->senseKey = static_cast<std::uint8_t>(b[2] & 0x0F);
    facts.push_back(flag("sense_data_overflow", (b[2] & 0x10) != 0));
  }
  // ASC and ASCQ are tested apart, so data ending after byte 12 still give the ASC.
  if (used > 12) sense->asc = b[12];
  if (used > 13) sense->ascq = b[13];
  // Explains a missing code by its cause: either the data stop too early, or the additional length
  // cuts them off. With 18 bytes and byte 7 = 0x04, the used length is 12 and the text names byte
  // 11 as the end, before the ASC at byte 12. Byte 7 is read only in the branch that has at least
  // 14 bytes.
  if (used < 14) {
    const char* const field = used > 12 ? "ASCQ at byte 13" : "ASC at byte 12";
    sense->ascProblem =
        b.size() < 14
            ? "the sense data end at byte " + std::to_string(b.size() - 1) + ", before the " + field
            : "the additional length " + hex(b[7], 2) + " (byte 7) ends the sense data at byte " +
                  std::to_string(used - 1) + ", before the " + field;
  }
  // Must come before the fields below. For this code bytes 3 to 11 hold ATA registers, which would
  // otherwise be reported as information and command-specific values.
  if (used >= 12 && sense->asc == 0 && sense->ascq == 0x1D) {
    decodeAtaPassThrough(b, sense);
    return;
  }
  if (used > 6) {
    const std::uint64_t information = bigEndian(&b[3], 4);
    const bool valid = (b[0] & 0x80) != 0;
    // A nonzero value is shown even with VALID clear, labelled as such; a zero without VALID tells
    // nothing and is left out.
    if (valid || information != 0) addInformation(&facts, information, valid);
  }
  if (used > 2) addStreamFlags(&facts, b[2]);
  if (used >= 12) {
    const std::uint64_t specific = bigEndian(&b[8], 4);
    // A zero value is kept as a named fact but loses its label.
    facts.push_back(number("command_specific", specific != 0 ? "command-specific information" : "",
                           specific, hex(specific)));
  }
  // A zero code is left out here, whereas the descriptor for this unit reports its code whatever
  // it is.
  if (used >= 15 && b[14] != 0) {
    facts.push_back(number("fru", "field replaceable unit code", b[14], hex(b[14], 2)));
  }
  // The field is bytes 15 to 17, hence at least 18 bytes. Bit 7 of its first byte says whether it
  // is valid.
  if (used >= 18 && (b[15] & 0x80) != 0) addSenseKeySpecific(&facts, b[2] & 0x0F, &b[15]);
}

// The name of a descriptor type of SPC, SBC, SSC, OSD and SAT.
std::string descriptorName(std::uint8_t type) {
  // The names cover more types than decodeDescriptor() can take apart; for the others the name and
  // the raw bytes are what the descriptor shows.
  switch (type) {
    case 0x00: return "information";
    case 0x01: return "command-specific information";
    case 0x02: return "sense key specific";
    case 0x03: return "field replaceable unit code";
    case 0x04: return "stream commands";
    case 0x05: return "block commands";
    case 0x06: return "OSD object identification";
    case 0x07: return "OSD response integrity check value";
    case 0x08: return "OSD attribute identification";
    case 0x09: return "ATA status return";
    case 0x0A: return "another progress indication";
    case 0x0B: return "user data segment referral";
    case 0x0C: return "forwarded sense data";
    case 0x0D: return "direct-access block device";
    case 0x0E: return "device designation";
    case 0x0F: return "microcode activation";
    default: return type >= 0x80 ? "vendor specific" : "reserved";
  }
}

// The fields of one descriptor; d points at its type byte and holds
// 2 + length bytes.
void decodeDescriptor(std::uint8_t key, const std::uint8_t* d, std::size_t length,
                      SenseDescriptor* descriptor) {
  std::vector<SenseFact>& facts = descriptor->facts;
  // The length each decoded type needs for its fields.
  std::size_t needed = 0;
  // The needed length counts the bytes after the length byte, so the last index that may be read
  // is needed + 1: with 10, the eight bytes from d + 4 end at d[11]. A field added to a type below
  // has to fit its number here.
  switch (d[0]) {
    case 0x00:
    case 0x01: needed = 10; break;
    case 0x02:
    case 0x0A:
    case 0x0F: needed = 6; break;
    case 0x03:
    case 0x04:
    case 0x05: needed = 2; break;
    case 0x09: needed = 12; break;
    case 0x0D: needed = 22; break;  // SBC-3 and SBC-4: additional length 16h
    // Types without a decoder are no problem: they end here with no facts and no message.
    default: return;
  }
  // A descriptor that is complete by its own length byte can still be too short for its type.
  // Stopping here keeps the reads below inside its bytes.
  if (length < needed) {
    descriptor->problem = "too short for its fields: " + std::to_string(length) +
                          " bytes after the length byte, " + std::to_string(needed) + " needed";
    return;
  }
  switch (d[0]) {
    // Bit 7 of byte 2 is this descriptor's own VALID bit; the value is reported with either
    // setting.
    case 0x00: addInformation(&facts, bigEndian(d + 4, 8), (d[2] & 0x80) != 0); break;
    case 0x01: {
      const std::uint64_t value = bigEndian(d + 4, 8);
      facts.push_back(
          number("command_specific", "command-specific information", value, hex(value)));
      break;
    }
    case 0x02: addSenseKeySpecific(&facts, key, d + 4); break;
    case 0x03:
      facts.push_back(number("fru", "field replaceable unit code", d[3], hex(d[3], 2)));
      break;
    case 0x04:
      addStreamFlags(&facts, d[3]);
      // The descriptor is present, so its having no flag set is worth telling; addStreamFlags()
      // adds no text in that case.
      if ((d[3] & 0xE0) == 0) facts.push_back(text("", "flags", "none"));
      break;
    case 0x05:
      facts.push_back(text("", "ILI", (d[3] & 0x20) != 0 ? "set" : "clear"));
      facts.push_back(flag("ili", (d[3] & 0x20) != 0));
      break;
    case 0x09: {
      // SAT's ATA registers: the LBA's bytes stand apart, low to high.
      const bool extend = (d[2] & 0x01) != 0;
      // The upper count byte counts only with extend: d[4] = 0x01 and d[5] = 0x08 give 0x108 with
      // it, 0x08 without.
      const std::uint64_t count = d[5] + (extend ? std::uint64_t{d[4]} << 8 : 0);
      // Reordered to highest byte first for bigEndian(). The last three entries are the low 24
      // bits, which is why the form without extend starts at lbaBytes + 3: d[11] = 0x12, d[9] =
      // 0x34 and d[7] = 0x56 give 0x123456.
      const std::uint8_t lbaBytes[6] = {d[10], d[8], d[6], d[11], d[9], d[7]};
      const std::uint64_t lba = extend ? bigEndian(lbaBytes, 6) : bigEndian(lbaBytes + 3, 3);
      facts.push_back(decimal("ata_extend", "extend", extend ? 1 : 0));
      facts.push_back(number("ata_error", "error", d[3], hex(d[3], 2)));
      facts.push_back(number("ata_count", "count", count, hex(count)));
      facts.push_back(number("ata_lba", "lba", lba, hex(lba, extend ? 12 : 6)));
      facts.push_back(number("ata_device", "device", d[12], hex(d[12], 2)));
      facts.push_back(number("ata_status", "status", d[13], hex(d[13], 2)));
      break;
    }
    case 0x0A:
      // This descriptor names a sense key, ASC and ASCQ of its own, which belong to the progress
      // and may differ from those of the sense data as a whole.
      facts.push_back(number("progress_sense_key", "for sense key", d[2], hex(d[2])));
      facts.push_back(number("progress_asc", "asc", d[3], hex(d[3], 2)));
      facts.push_back(number("progress_ascq", "ascq", d[4], hex(d[4], 2)));
      addProgress(&facts, bigEndian(d + 6, 2));
      break;
    case 0x0D: {
      facts.push_back(text("", "ILI", (d[2] & 0x20) != 0 ? "set" : "clear"));
      facts.push_back(flag("ili", (d[2] & 0x20) != 0));
      // Bit 7 of the field's first byte says whether the sense-key-specific bytes are valid; when
      // it is clear they are not shown.
      if ((d[4] & 0x80) != 0) addSenseKeySpecific(&facts, key, d + 4);
      facts.push_back(number("fru", "field replaceable unit code", d[7], hex(d[7], 2)));
      // Added only with VALID set, hence the constant true. The information and command-specific
      // values are eight bytes here, against four in the fixed format.
      if ((d[2] & 0x80) != 0) addInformation(&facts, bigEndian(d + 8, 8), true);
      const std::uint64_t specific = bigEndian(d + 16, 8);
      facts.push_back(
          number("command_specific", "command-specific information", specific, hex(specific)));
      break;
    }
    case 0x0F: {
      const std::uint64_t seconds = bigEndian(d + 6, 2);
      // A zero time is shown as "unknown" rather than as "0 seconds"; the numeric value stays 0.
      facts.push_back(number("activation_time", "activation time", seconds,
                             seconds == 0 ? "unknown" : std::to_string(seconds) + " seconds"));
      break;
    }
    default: break;
  }
}

// Decodes the descriptor format: sense key, ASC and ASCQ in bytes 1 to 3, and from byte 8 on a
// chain of descriptors, each a type byte, a length byte and that many bytes.
void decodeDescriptors(const std::vector<std::uint8_t>& b, SenseData* sense) {
  if (b.size() > 1) sense->senseKey = static_cast<std::uint8_t>(b[1] & 0x0F);
  if (b.size() > 2) sense->asc = b[2];
  if (b.size() > 3) sense->ascq = b[3];
  if (b.size() < 4) {
    sense->ascProblem = "the sense data end at byte " + std::to_string(b.size() - 1) +
                        ", before the " + (b.size() > 2 ? "ASCQ at byte 3" : "ASC at byte 2");
  }
  if (b.size() > 4) sense->facts.push_back(flag("sense_data_overflow", (b[4] & 0x80) != 0));
  // The 0 is never used for decoding: the key is missing only when there is a single byte, and the
  // loop needs more than eight.
  const std::uint8_t key = sense->senseKey.value_or(0);
  std::size_t at = 8;
  while (at < sense->usedLength) {
    SenseDescriptor descriptor;
    descriptor.type = b[at];
    descriptor.name = descriptorName(b[at]);
    // A type byte at the very end has no length byte to read. The descriptor is still listed, with
    // its name and the problem.
    if (at + 1 >= sense->usedLength) {
      descriptor.problem = "cut short: the sense data end before its length byte";
      sense->descriptors.push_back(std::move(descriptor));
      break;
    }
    const std::size_t length = b[at + 1];
    // The test above guarantees at + 2 <= usedLength, so the subtraction cannot wrap. With 20 used
    // bytes, a descriptor at 8 that claims 12 bytes holds 20 - 8 - 2 = 10.
    const std::size_t held = std::min(length, sense->usedLength - at - 2);
    descriptor.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            b.begin() + static_cast<std::ptrdiff_t>(at + 2 + held));
    if (held < length) {
      descriptor.problem =
          "cut short: " + std::to_string(held) + " of its " + std::to_string(length) + " bytes";
    } else {
      // Called only for a complete descriptor, since decodeDescriptor() trusts the length it is
      // given. The bytes of a cut one are kept but not interpreted.
      decodeDescriptor(key, &b[at], length, &descriptor);
    }
    sense->descriptors.push_back(std::move(descriptor));
    // Steps by the claimed length, so a cut descriptor moves past the end and stops the loop. The
    // 2 makes even an empty descriptor advance.
    at += 2 + length;
  }
}

}  // namespace

// Two lower-case digits a byte with blanks between: "70 00 05". A count of 0 gives an empty string
// and reads nothing.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// Sorts the data by response code, works out how many bytes count, and hands over to the decoder
// of the format. Empty input returns with just the size set; data that are not standard sense
// return early with notSense telling why.
SenseData decodeSense(const std::vector<std::uint8_t>& bytes) {
  SenseData sense;
  sense.size = bytes.size();
  if (bytes.empty()) return sense;
  // The low seven bits are the response code and bit 7 is VALID, so 0x70 and 0xF0 are the same
  // format.
  sense.responseCode = static_cast<std::uint8_t>(bytes[0] & 0x7F);
  sense.valid = (bytes[0] & 0x80) != 0;
  // Has to precede the range test below, which would call this code uninitialized data.
  if (sense.responseCode == 0x7F) {
    // As many bytes as a line can show; the rest are the vendor's too.
    constexpr std::size_t kShown = 32;
    const std::size_t shown = std::min(bytes.size(), kShown);
    sense.notSense = "vendor-specific sense data (response code 0x7f), laid out as the vendor's: " +
                     hexBytes(bytes.data(), shown) + (shown < bytes.size() ? " ..." : "");
    return sense;
  }
  if (sense.responseCode < 0x70 || sense.responseCode > 0x73) {
    sense.notSense = "not sense data: response code " + hex(bytes[0], 2) +
                     " (byte 0) is none of 0x70 to 0x73 (0xf0 to 0xf3 with VALID): probably "
                     "uninitialized data";
    return sense;
  }
  // 0x70 and 0x71 are the fixed format, 0x72 and 0x73 the descriptor format; the odd code of each
  // pair means a deferred error.
  sense.descriptorFormat = sense.responseCode >= 0x72;
  // Bit 7 of the descriptor format's byte 0 is reserved, not VALID: its
  // information descriptor has a VALID bit of its own.
  if (sense.descriptorFormat) sense.valid = false;
  sense.deferred = (sense.responseCode & 0x01) != 0;
  // Byte 7 counts the bytes after the first eight: 0x0A makes 10 + 8 = 18. The smaller of that and
  // the size is taken, so the decoders never read past the data; where byte 7 is missing, all the
  // bytes count.
  sense.usedLength =
      bytes.size() > 7 ? std::min<std::size_t>(bytes[7] + 8u, bytes.size()) : bytes.size();
  if (sense.descriptorFormat) {
    decodeDescriptors(bytes, &sense);
  } else {
    decodeFixed(bytes, &sense);
  }
  return sense;
}

}  // namespace describe
