// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "sense_report.h"

#include "codes.h"
#include "json.h"

namespace describe {
namespace {

// The size is that of all bytes given, not usedLength, so bytes past the additional length count
// here too.
std::string formatText(const SenseData& sense) {
  return std::string(sense.descriptorFormat ? "descriptor format" : "fixed format") + ", " +
         (sense.deferred ? "deferred error" : "current error") + ", " + std::to_string(sense.size) +
         (sense.size == 1 ? " byte" : " bytes") + " (response code " +
         hex(sense.responseCode | 0u, 2) + (sense.valid ? ", VALID set" : "") + ")";
}

// Whether the standard's key and pair must be shown: the code carries
// none (it is 0) or other ones.
bool showStandardFields(const SenseData& sense, StatusCode code) {
  // A code of 0 needs its own test: libraryDifference returns an empty text for it, as it does for
  // agreement.
  return code == 0 || !libraryDifference(sense, code).empty();
}

// The comma goes before a fact once something has been written, so skipped facts without a label
// leave no stray separator.
std::string factsText(const std::vector<SenseFact>& facts) {
  std::string text;
  for (const SenseFact& fact : facts) {
    if (fact.label.empty()) continue;
    if (!text.empty()) text += ", ";
    text += fact.label + " " + fact.text;
  }
  return text;
}

std::string descriptorText(const SenseDescriptor& d) {
  std::string text = "descriptor " + hex(d.type, 2) + ", " + d.name + ": ";
  std::size_t labelled = 0;
  const SenseFact* only = nullptr;
  for (const SenseFact& fact : d.facts) {
    if (fact.label.empty()) continue;
    ++labelled;
    only = &fact;
  }
  // Avoids saying the name twice: a descriptor "information" whose one labelled fact is
  // "information" ends in "information: 0x1234", not "information: information 0x1234". The
  // pointer is set here, since labelled is 1.
  if (labelled == 1 && only->label == d.name) return text + only->text;
  if (labelled > 0) return text + factsText(d.facts);
  // With no labelled fact to show, the raw bytes stand in, after the problem if there is one.
  if (!d.problem.empty()) text += d.problem + "; ";
  return text +
         (d.bytes.empty() ? std::string("no bytes") : hexBytes(d.bytes.data(), d.bytes.size()));
}

std::string factJson(const SenseFact& fact) {
  switch (fact.kind) {
    case SenseFact::Kind::kFlag: return fact.number != 0 ? "true" : "false";
    // The prefix of the text decides the form: "0x1234" becomes a quoted string, while a number
    // shown in decimal is written bare from its number field.
    case SenseFact::Kind::kNumber:
      // A hexadecimal number stays a string: a 64-bit LBA does not survive
      // a reader's double.
      return fact.text.compare(0, 2, "0x") == 0 ? jsonString(fact.text)
                                                : std::to_string(fact.number);
    case SenseFact::Kind::kText: break;
  }
  return jsonString(fact.text);
}

void addFacts(JsonObject* object, const std::vector<SenseFact>& facts) {
  for (const SenseFact& fact : facts) {
    if (!fact.name.empty()) object->raw(fact.name, factJson(fact));
  }
}

}  // namespace

// Compares the three fields the code carries with the decoded ones, then picks the reason for a
// mismatch. The order of the tests matters: each later message relies on the earlier cases being
// ruled out.
std::string libraryDifference(const SenseData& sense, StatusCode code) {
  if (code == 0 || sense.size == 0) return std::string();
  if (!sense.notSense.empty()) {
    return "the firmware error code reads these bytes as fixed-format sense data all the same";
  }
  // An absent field counts as 0. Fixed-format data that end before the ASC therefore agree with a
  // code that has the same key and zeros for asc and ascq.
  const bool same = getVESKErrorSenseKey(code) == sense.senseKey.value_or(0) &&
                    getVESKErrorAsc(code) == sense.asc.value_or(0) &&
                    getVESKErrorAscq(code) == sense.ascq.value_or(0);
  if (same) return std::string();
  if (sense.descriptorFormat) {
    return "the firmware error code carries sense key " + hex(getVESKErrorSenseKey(code)) +
           ", asc " + hex(getVESKErrorAsc(code), 2) + " and ascq " +
           hex(getVESKErrorAscq(code), 2) + ", not what the sense data say";
  }
  // With 13 bytes, byte 12 is there but byte 13 is not: an asc of 0x24 is then in the sense data,
  // while the code has 0.
  if (sense.size < 14) {
    return "the firmware error code takes no asc and ascq from fewer than 14 bytes, while the "
           "sense data hold the asc at byte 12";
  }
  // What remains is fixed format with at least 14 bytes. The additional length counts from byte 8,
  // hence the subtraction: a usedLength of 12 means a length of 4, which ends the data before byte
  // 12.
  return "the firmware error code takes asc and ascq from bytes 12 and 13, which the additional "
         "length " +
         hex(sense.usedLength - 8, 2) + " leaves out of the sense data";
}

std::string senseLines(const SenseData& sense, StatusCode code, std::string_view lineEnd) {
  if (sense.size == 0) return std::string();
  const std::string end(lineEnd);
  std::string lines;
  const std::string difference = libraryDifference(sense, code);
  // Returns early because key, ASC, facts and descriptors mean nothing for bytes that are not
  // sense data.
  if (!sense.notSense.empty()) {
    lines += "    " + sense.notSense + end;
    if (!difference.empty()) lines += "    differs: " + difference + end;
    return lines;
  }
  lines += "    sense data: " + formatText(sense) + end;
  if (!difference.empty()) lines += "    differs: " + difference + end;
  if (showStandardFields(sense, code)) {
    if (sense.senseKey) lines += senseKeyLine(*sense.senseKey, lineEnd);
    // The pair has a text only when both halves are there; an ASC alone gets the plain line below.
    // With neither, ascProblem gives the reason.
    if (sense.asc && sense.ascq) lines += ascLine(*sense.asc, *sense.ascq, false, lineEnd);
    if (sense.asc && !sense.ascq) {
      lines += "    asc " + hex(*sense.asc, 2) + ", no ascq" + end;
    }
  }
  if (!sense.ascProblem.empty()) lines += "    " + sense.ascProblem + end;
  for (const SenseFact& fact : sense.facts) {
    // The flag is found by its JSON name, so renaming that fact in the decoder would silently drop
    // this sentence.
    if (fact.name == "sense_data_overflow" && fact.number != 0) {
      lines += "    sense data overflow: the device had more sense data than these" + end;
    }
    if (fact.label.empty()) continue;
    lines += "    " + fact.label + ": " + fact.text + end;
  }
  for (const SenseDescriptor& d : sense.descriptors) lines += "    " + descriptorText(d) + end;
  return lines;
}

// Unlike the text lines, this gives key, ASC and ASCQ whenever they are present, whether or not
// the code agrees. An absent one is left out rather than written as 0, so a reader can tell it
// from a real zero.
std::string senseJson(const SenseData& sense, StatusCode code) {
  JsonObject object;
  object.number("length", sense.size);
  if (sense.size == 0) return object.str();
  object.text("response_code", hex(sense.responseCode | 0u, 2));
  if (!sense.notSense.empty()) {
    object.text("not_sense", sense.notSense);
  } else {
    object.text("format", sense.descriptorFormat ? "descriptor" : "fixed");
    object.text("error", sense.deferred ? "deferred" : "current");
    object.number("used_length", sense.usedLength);
    if (sense.senseKey) {
      object.text("sense_key", hex(*sense.senseKey))
          .text("sense_key_name", senseKeyName(*sense.senseKey));
    }
    if (sense.asc) object.text("asc", hex(*sense.asc, 2));
    if (sense.ascq) object.text("ascq", hex(*sense.ascq, 2));
    if (sense.asc && sense.ascq) object.raw("asc_text", ascTextJson(*sense.asc, *sense.ascq));
    if (!sense.ascProblem.empty()) object.text("asc_problem", sense.ascProblem);
    addFacts(&object, sense.facts);
    std::string descriptors;
    for (const SenseDescriptor& d : sense.descriptors) {
      JsonObject one;
      one.text("type", hex(d.type, 2)).text("name", d.name);
      one.text("bytes", hexBytes(d.bytes.data(), d.bytes.size()));
      if (!d.problem.empty()) one.text("problem", d.problem);
      addFacts(&one, d.facts);
      if (!descriptors.empty()) descriptors += ",";
      descriptors += one.str();
    }
    // Descriptor format without any descriptor gives an empty array; fixed format has no such
    // member.
    if (sense.descriptorFormat) object.raw("descriptors", "[" + descriptors + "]");
  }
  // Outside the branches above, so that bytes that are not sense data get their "differs" member
  // too.
  const std::string difference = libraryDifference(sense, code);
  if (!difference.empty()) object.text("differs", difference);
  return object.str();
}

}  // namespace describe
