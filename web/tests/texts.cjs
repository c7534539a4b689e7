// The calculator's own texts, read from the C++ headers that the desktop
// window and the page are both built from, so a test compares the page with
// the very words the desktop shows.
"use strict";
const fs = require("fs");
const path = require("path");

const TOP = path.join(__dirname, "..", "..");

// The string constant `name` of a header: adjacent literals joined, the
// escapes \n, \" and \\ resolved.
function cText(header, name) {
  const source = fs.readFileSync(path.join(TOP, header), "utf8");
  const at = source.indexOf(` ${name} =`);
  if (at < 0) throw new Error(`${name} not in ${header}`);
  const end = source.indexOf(";", at);
  const literals = source.slice(at, end).match(/"(?:[^"\\]|\\.)*"/g);
  return literals.map((l) => l.slice(1, -1).replace(/\\(.)/g, (_, c) => (c === "n" ? "\n" : c))).join("");
}

module.exports = {
  cText,
  TOP,
  kOneMHzNote: cText("engine/texts/messages.h", "kOneMHzNote"),
  kOscRangeNote: cText("engine/texts/messages.h", "kOscRangeNote"),
  kNvmNote: cText("engine/texts/messages.h", "kNvmNote"),
  // Corvane's window between the words (engine/families/corvane.cpp).
  kFlashWarningPrefix:
    cText("engine/texts/messages.h", "kFlashWarningBefore") + "0.8 - 1.05" + cText("engine/texts/messages.h", "kFlashWarningAfter"),
  kAboutText: cText("app/texts.h", "kAboutText"),
  kPageBusListToolTip: cText("web/binding.cpp", "kPageBusListToolTip"),
  kCopiedNotePrefix: cText("app/texts.h", "kCopiedNotePrefix"),
  kNothingCopiedNote: cText("app/texts.h", "kNothingCopiedNote"),
  kClockTreeTitle: cText("app/texts.h", "kClockTreeTitle"),
  kNoClockTreeText: cText("app/texts.h", "kNoClockTreeText"),
  kNothingReportedNote: cText("app/texts.h", "kNothingReportedNote"),
  kReportChoice: cText("app/texts.h", "kReportChoice"),
  kFlashWarningAfter: cText("engine/texts/messages.h", "kFlashWarningAfter"),
  kNothingPlannedNote: cText("app/texts.h", "kNothingPlannedNote"),
  kNoPlannedTreeText: cText("app/texts.h", "kNoPlannedTreeText"),
  kNotPlannedPrefix: cText("app/texts.h", "kNotPlannedPrefix"),
  kPlannerChoice: cText("app/texts.h", "kPlannerChoice"),
  kAdded: cText("catalogue/messages.h", "kOscAddedMessage"),
  kRange: cText("catalogue/messages.h", "kOscOutOfRangeMessage"),
  kInTable: cText("catalogue/messages.h", "kOscInCatalogueMessage"),
  kDefined: cText("catalogue/messages.h", "kOscAlreadyDefinedMessage"),
  kFull: cText("catalogue/messages.h", "kOscFileFullMessage"),
};
