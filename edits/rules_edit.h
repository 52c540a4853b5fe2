#ifndef PLUMO_EDITS_RULES_EDIT_H_
#define PLUMO_EDITS_RULES_EDIT_H_

#include <optional>
#include <string>
#include <vector>

#include "edits/messages.h"
#include "edits/opened_store.h"
#include "platform/file_system.h"
#include "store/rules_section.h"

namespace plumo {

// The [Rules] section of a store opened by OpenStore, found as the rotator finds it.
std::optional<EditFailure> FindRules(OpenedStore& store, RulesSpan* span);

// The section's lines as stored, with their line ends, without the "[Rules]" line; empty
// for a store without one.
std::optional<EditFailure> ReadRulesText(OpenedStore& store, std::string* text);

// Why a text given for the section is refused, naming its line (from 1), or nullopt:
// every line must read as a rule or a comment, within kRuleLineLimit characters, and
// none may begin with '[', which would end the section.
std::optional<std::string> JudgeRuleLines(const std::vector<std::string>& lines);

// Puts `lines`, judged first by JudgeRuleLines, in place of the section's lines, with the store's
// line ends; every other byte stays. A store without a section gets one before its first section
// line; no lines remove the section, "[Rules]" line and all, so that adding and then removing rules
// gives back the store as it was.
std::optional<EditFailure> ReplaceRules(FileSystem& files, OpenedStore& store,
                                        const std::vector<std::string>& lines);

}  // namespace plumo

#endif  // PLUMO_EDITS_RULES_EDIT_H_
