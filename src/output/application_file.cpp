// The two layouts of the application file, line by line, its names, and the folder's
// bound. Answers are written as the CP437 bytes the editors returned; the name is shown
// to the file system in UTF-8, as every other text that leaves the program.
#include "output/application_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "output/safe_save.h"
#include "platform/file_operations.h"

namespace vrx {

namespace {

using Answer = std::string ApplicationRecord::*;

// The labels are pointers alone, each of a known length (IsLabel below).
struct AnswerLine {
  const char* label;
  Answer answer;
};

// The personal answers appear in both layouts, each layout with its own spelling of
// two labels.
struct PersonalAnswerLine {
  const char* personalLabel;
  const char* siteLabel;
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
constexpr std::size_t LabelLength = 17;
consteval bool IsLabel(std::string_view label) {
  return label.size() == LabelLength && label.substr(15) == ": ";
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
    AddLine(out, {line.personalLabel, LabelLength}, record.*line.answer);
  }
  return out;
}

std::string SiteLayout(const ApplicationRecord& record) {
  std::string out;
  AddLine(out, SiteHeading);
  for (const PersonalAnswerLine& line : PersonalAnswers) {
    AddLine(out, {line.siteLabel, LabelLength}, record.*line.answer);
  }
  AddLine(out, DistroHeading);
  for (const AnswerLine& line : SiteAnswers) {
    AddLine(out, {line.label, LabelLength}, record.*line.answer);
  }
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

// The counter's digits, in the order it counts: a listing sorts its names so too.
constexpr std::string_view Digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t Base = Digits.size();

// After "XX-", five characters: "VRX" and a counter of two, then of three, four and
// five, each taking the place of one more letter of "VRX" from its end.
constexpr std::string_view Tag = "VRX";
constexpr std::size_t Tail = 5;

constexpr std::size_t Power(std::size_t width) {
  std::size_t power = 1;
  for (std::size_t i = 0; i < width; ++i) power *= Base;
  return power;
}

constexpr std::size_t DigitOf(char c) {
  return Digits.find(c);
}

// One run of the counter: its width, and the values it passes over (a first digit that
// is the letter of "VRX" it has taken the place of gives a name an earlier run gave).
struct CounterRun {
  std::size_t width;
  std::size_t first;     // the first value (2 for the first run: 02 is the second file)
  std::size_t skipFrom;  // the values passed over: skipFrom to skipFrom + skipCount - 1
  std::size_t skipCount;
  constexpr std::size_t Size() const { return Power(width) - first - skipCount; }
  constexpr std::size_t Value(std::size_t index) const {
    std::size_t value = first + index;
    return value < skipFrom ? value : value + skipCount;
  }
};

constexpr CounterRun RunOfWidth(std::size_t width) {
  if (width == Tail - Tag.size()) return {width, 2, Power(width), 0};
  std::size_t letter = DigitOf(Tag[Tail - width]);
  return {width, 0, letter * Power(width - 1), Power(width - 1)};
}

constexpr std::array<CounterRun, 4> Runs = {RunOfWidth(2), RunOfWidth(3), RunOfWidth(4),
                                            RunOfWidth(5)};

consteval std::size_t NameCount() {
  std::size_t count = 1;
  for (const CounterRun& run : Runs) count += run.Size();
  return count;
}

// The name with the counter's value in `width` digits after the part of "VRX" it leaves.
std::string CountedName(const std::string& stem, const CounterRun& run, std::size_t value) {
  std::string counter(run.width, '0');
  for (std::size_t i = run.width; i-- > 0; value /= Base) counter[i] = Digits[value % Base];
  return stem + std::string(Tag.substr(0, Tail - run.width)) + counter + ".APP";
}

std::string NameAt(const std::string& stem, std::size_t index) {
  if (index == 0) return stem + std::string(Tag) + ".APP";
  --index;
  for (const CounterRun& run : Runs) {
    if (index < run.Size()) return CountedName(stem, run, run.Value(index));
    index -= run.Size();
  }
  throw std::out_of_range("no application file name " + std::to_string(index));
}

// The folder of the save: the one held since it was chosen, or else opened now.
std::shared_ptr<const HeldFolder> HeldOrOpened(const ApplicationFolder& folder) {
  if (folder.held) return folder.held;
  return std::make_shared<const HeldFolder>(folder.directory);
}

// The file is saved by then, in the held folder, wherever that is now. Joined as the
// UTF-8 text it is, never through a std::filesystem::path, which takes a narrow string
// in the system's own code page where that is no UTF-8 (Windows' ANSI code page).
std::string FullPathOf(const HeldFolder& folder, const std::string& name) {
  return JoinedPath(folder.PathNow(), name);
}

bool IsApplicationName(std::string_view name) {
  constexpr std::string_view Extension = ".APP";
  if (name.size() < Extension.size()) return false;
  std::string_view end = name.substr(name.size() - Extension.size());
  for (std::size_t i = 0; i < Extension.size(); ++i) {
    char c = end[i] >= 'a' && end[i] <= 'z' ? static_cast<char>(end[i] - 'a' + 'A') : end[i];
    if (c != Extension[i]) return false;
  }
  return true;
}

// Why the folder may take no more of a door's files, or "". The caller's place is taken
// before the count, so that of two callers who come at once each counts the other's
// (both may be turned away at the bound's edge, never both let past it); a caller turned
// away gives it up.
std::string BoundProblem(const std::shared_ptr<const HeldFolder>& held, const FolderBound& bound,
                         CallerPlace* place) {
  const HeldFolder& folder = *held;
  if (place) place->Take(held);  // none on a file system without locks
  std::optional<std::size_t> files = ApplicationsIn(folder);
  std::string problem;
  if (!files) {
    problem = "cannot count the applications in " + folder.Path() + ": " +
              std::generic_category().message(errno);
  } else if (std::size_t on = place && place->Held() ? CallersOn(folder, *place) : 0;
             *files + on >= bound.maxApplications) {
    std::string callers = on == 0 ? std::string()
                                  : " and " + std::to_string(on) +
                                        (on == 1 ? " caller who is on" : " callers who are on");
    problem = "cannot save applications in " + folder.Path() + ": it holds " +
              std::to_string(*files) + " application files" + callers +
              ", the most --max-apps allows";
  } else if (std::optional<std::uint64_t> free = FreeBytes(folder);
             bound.keepFree > 0 && free && *free < bound.keepFree) {
    problem = "cannot save applications in " + folder.Path() + ": " + std::to_string(*free) +
              " bytes free, less than --keep-free " + std::to_string(bound.keepFree);
  }
  if (!problem.empty() && place) place->GiveUp();
  return problem;
}

}  // namespace

// A separator of any of the systems these files travel between would make the names
// name another place: refused.
NameSpace ApplicationFileNames(const std::string& abbreviation) {
  std::string stem = Cp437ToUtf8(abbreviation) + "-";
  if (abbreviation.find_first_of("/\\:") != std::string::npos) {
    throw SaveError(stem + "VRX.APP", std::make_error_code(std::errc::invalid_argument),
                    R"(a file name cannot hold "/", "\" or ":")");
  }
  return {NameCount(), [stem](std::size_t index) { return NameAt(stem, index); }};
}

std::optional<std::size_t> ApplicationsIn(const HeldFolder& folder) {
  std::vector<std::string> names;
  if (SystemFileOperations().listNames(folder, names) < 0) return std::nullopt;
  return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), IsApplicationName));
}

ApplicationFolder LocalFolder(const std::string& directory, Permissions permissions) {
  return {directory,
          OlderFile::Replaced,
          permissions,
          std::make_shared<const HeldFolder>(directory),
          {}};
}

ApplicationFolder CallerFolder(const std::string& directory, Permissions permissions,
                               FolderBound bound) {
  return {directory,
          OlderFile::Kept,
          permissions.value_or(CallerFilePermissions),
          std::make_shared<const HeldFolder>(directory),
          bound,
          std::make_shared<CallerPlace>()};
}

std::string WriteApplicationFile(const ApplicationRecord& record, MenuChoice choice,
                                 const ApplicationFolder& folder) {
  NameSpace names = ApplicationFileNames(record.Abbreviation);
  std::string content = ApplicationText(record, choice);
  std::shared_ptr<const HeldFolder> held = HeldOrOpened(folder);
  std::string name = names.name(0);
  if (folder.olderFile == OlderFile::Kept) {
    name = SaveFileUnderFreeName(*held, names, content, SystemFileOperations(), folder.permissions);
  } else {
    SaveFileSafely(*held, name, content, SystemFileOperations(), folder.permissions);
  }
  return FullPathOf(*held, name);
}

std::string ApplicationFolderProblem(const ApplicationFolder& folder) {
  std::shared_ptr<const HeldFolder> held = HeldOrOpened(folder);
  std::string refusal =
      DirectoryRefusal(*held, folder.olderFile, folder.permissions, SystemFileOperations());
  if (!refusal.empty()) return "cannot save applications in " + refusal;
  if (folder.olderFile == OlderFile::Kept) {
    return BoundProblem(held, folder.bound, folder.place.get());
  }
  return {};
}

}  // namespace vrx
