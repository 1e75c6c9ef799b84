// The two layouts of the application file, line by line, and its name. Answers are
// written as the CP437 bytes the editors returned; the name is shown to the file
// system in UTF-8, as every other text that leaves the program.
#include "output/application_file.h"

#include <stdexcept>
#include <string_view>

#include "console/cp437.h"
#include "output/safe_save.h"
#include "platform/file_operations.h"

namespace vrx {

namespace {

using Answer = std::string ApplicationRecord::*;

struct AnswerLine {
  std::string_view label;
  Answer answer;
};

// The personal answers appear in both layouts, each layout with its own spelling of
// two labels.
struct PersonalAnswerLine {
  std::string_view personalLabel;
  std::string_view siteLabel;
  Answer answer;
};

using R = ApplicationRecord;

// clang-format off
constexpr std::string_view CourierHeading = "                     VRX Courier Application";
constexpr std::string_view MemberHeading  = "                     VRX Member Application";
constexpr std::string_view SiteHeading    = "                         -/-\\- VRX Information -/-\\-";
constexpr std::string_view DistroHeading  = "                  -/-\\- VRX Distro Information -/-\\-";

constexpr PersonalAnswerLine PersonalAnswers[] = {
  // in the personal layout  in the site layout
  {"Handle         : ",      "Handle         : ",      &R::Handle},
  {"2 Letter Abb   : ",      "2 letter Abb   : ",      &R::Abbreviation},
  {"Real Name      : ",      "Real Name      : ",      &R::RealName},
  {"Voice Number   : ",      "Voice Number   : ",      &R::VoiceNumber},
  {"Age            : ",      "Age            : ",      &R::Age},
  {"Sex            : ",      "Sex            : ",      &R::Sex},
  {"Modem Type(s)  : ",      "Modem Type(s)  : ",      &R::ModemTypes},
  {"How Much Time? : ",      "How Much Time? : ",      &R::TimeToGive},
  {"U/L's Weekly   : ",      "U/L's Weekly   : ",      &R::UploadsPerWeek},
  {"Call Ld?       : ",      "Call Ld?       : ",      &R::CallsLongDistance},
  {"Past Affil's   : ",      "Past Affil's   : ",      &R::OtherAffiliations},
  {"Board Name 1   : ",      "Board Name 1   : ",      &R::BoardName1},
  {"Board Number 1 : ",      "Board Number 1 : ",      &R::BoardNumber1},
  {"Board Name 2   : ",      "Board Name 2   : ",      &R::BoardName2},
  {"Board Number 2 : ",      "Board Number 2 : ",      &R::BoardNumber2},
  {"Board Name 3   : ",      "Board Name 3   : ",      &R::BoardName3},
  {"Board Number 3 : ",      "Board Number 3 : ",      &R::BoardNumber3},
  {"Board Name 4   : ",      "Board Name 4   : ",      &R::BoardName4},
  {"Board Number 4 : ",      "Board Number 4 : ",      &R::BoardNumber4},
  {"Board Name 5   : ",      "Board Name 5   : ",      &R::BoardName5},
  {"Board Number 5 : ",      "Board Number 5 : ",      &R::BoardNumber5},
  {"Board Name 6   : ",      "Board Name 6   : ",      &R::BoardName6},
  {"board Number 6 : ",      "Board Number 6 : ",      &R::BoardNumber6},
};

constexpr AnswerLine SiteAnswers[] = {
  {"Board Name     : ", &R::SiteBoardName},
  {"Software       : ", &R::SiteSoftware},
  {"Total Node(s)  : ", &R::SiteNodeCount},
  {"Nup(if one)    : ", &R::SiteNup},
  {"Node 1 Number  : ", &R::NodeNumber1},
  {"Node 1 Baud    : ", &R::NodeBaud1},
  {"Node 2 Number  : ", &R::NodeNumber2},
  {"Node 2 Baud    : ", &R::NodeBaud2},
  {"Node 3 Number  : ", &R::NodeNumber3},
  {"Node 3 Baud    : ", &R::NodeBaud3},
  {"Node 4 Number  : ", &R::NodeNumber4},
  {"Node 4 Baud    : ", &R::NodeBaud4},
  {"Node 5 Number  : ", &R::NodeNumber5},
  {"Node 5 Baud    : ", &R::NodeBaud5},
  {"SysOp #1       : ", &R::SysOp1},
  {"SysOp #2       : ", &R::SysOp2},
  {"CoSysOp #1     : ", &R::CoSysOp1},
  {"CoSysOp #2     : ", &R::CoSysOp2},
  {"CoSysOp #3     : ", &R::CoSysOp3},
  {"Headquater?    : ", &R::PositionHq},
  {"Slamm Site?    : ", &R::PositionDistro},
  {"Member Site?   : ", &R::PositionMemberBoard},
};
// clang-format on

// Every label is its text left-justified in 15 characters, then ":" and a blank.
consteval bool IsLabel(std::string_view label) {
  return label.size() == 17 && label.substr(15) == ": ";
}
consteval bool AllLabelsWellFormed() {
  for (const PersonalAnswerLine& line : PersonalAnswers) {
    if (!IsLabel(line.personalLabel) || !IsLabel(line.siteLabel)) return false;
  }
  for (const AnswerLine& line : SiteAnswers) {
    if (!IsLabel(line.label)) return false;
  }
  return true;
}
static_assert(AllLabelsWellFormed());

constexpr std::string_view LineEnd = "\r\n";

void AddLine(std::string& out, std::string_view text, std::string_view answer = {}) {
  out += text;
  out += answer;
  out += LineEnd;
}

std::string PersonalLayout(const ApplicationRecord& record, std::string_view heading) {
  std::string out;
  AddLine(out, heading);
  for (const PersonalAnswerLine& line : PersonalAnswers) {
    AddLine(out, line.personalLabel, record.*line.answer);
  }
  return out;
}

std::string SiteLayout(const ApplicationRecord& record) {
  std::string out;
  AddLine(out, SiteHeading);
  for (const PersonalAnswerLine& line : PersonalAnswers) {
    AddLine(out, line.siteLabel, record.*line.answer);
  }
  AddLine(out, DistroHeading);
  for (const AnswerLine& line : SiteAnswers) AddLine(out, line.label, record.*line.answer);
  return out;
}

std::string ApplicationText(const ApplicationRecord& record, MenuChoice choice) {
  switch (choice) {
    case MenuChoice::Courier:
      return PersonalLayout(record, CourierHeading);
    case MenuChoice::Member:
      return PersonalLayout(record, MemberHeading);
    case MenuChoice::Site:
      return SiteLayout(record);
    case MenuChoice::Escaped:
    case MenuChoice::Quit:
      break;
  }
  throw std::invalid_argument("no application is written for menu choice " +
                              std::to_string(static_cast<int>(choice)));
}

// The numbered names: two digits where the stem had its dot, so that XX-VRX is kept,
// the name stays 8.3 and the names sort in the order they are taken.
constexpr int LastNumber = 99;

}  // namespace

// A separator of any of the systems these files travel between would make the names
// name another place: refused.
std::vector<std::string> ApplicationFileNames(const std::string& abbreviation) {
  std::string stem = Cp437ToUtf8(abbreviation) + "-VRX";
  if (abbreviation.find_first_of("/\\:") != std::string::npos) {
    throw SaveError(stem + ".APP", std::make_error_code(std::errc::invalid_argument),
                    R"(a file name cannot hold "/", "\" or ":")");
  }
  std::vector<std::string> names = {stem + ".APP"};
  for (int number = 2; number <= LastNumber; ++number) {
    names.push_back(stem + static_cast<char>('0' + number / 10) +
                    static_cast<char>('0' + number % 10) + ".APP");
  }
  return names;
}

ApplicationFolder LocalFolder(const std::string& directory, Permissions permissions) {
  return {directory, OlderFile::Replaced, permissions};
}

ApplicationFolder CallerFolder(const std::string& directory, Permissions permissions) {
  return {directory, OlderFile::Kept, permissions.value_or(CallerFilePermissions)};
}

std::string WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice,
                                 const ApplicationFolder& folder) {
  std::vector<std::string> names = ApplicationFileNames(record.Abbreviation);
  std::string content = ApplicationText(record, choice);
  std::string name = names.front();
  if (folder.olderFile == OlderFile::Kept) {
    name = SaveFileUnderFreeName(folder.directory, names, content, SystemFileOperations(),
                                 folder.permissions);
  } else {
    SaveFileSafely(folder.directory, name, content, SystemFileOperations(), folder.permissions);
  }
  // The file is saved by then: a directory that cannot be resolved any more is no
  // reason to call the save failed, so its name is then given as it stands.
  return FullPathIn(folder.directory, name);
}

std::string ApplicationFolderProblem(const ApplicationFolder& folder) {
  std::string refusal = DirectoryRefusal(folder.directory, folder.olderFile, folder.permissions,
                                         SystemFileOperations());
  if (refusal.empty()) return {};
  return "cannot save applications in " + refusal;
}

}  // namespace vrx
