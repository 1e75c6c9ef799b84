// Every answer of an application, one CP437 text per question, each exactly as its
// field editor returned it. It lives for the whole run; the file is written from it.
#pragma once

#include <string>

namespace vrx {

struct ApplicationRecord {
  // The personal details form, in the order asked.
  std::string Handle;
  std::string Abbreviation;
  std::string RealName;
  std::string VoiceNumber;
  std::string Age;
  std::string Sex;
  std::string ModemTypes;
  std::string TimeToGive;
  std::string UploadsPerWeek;
  std::string CallsLongDistance;
  std::string OtherAffiliations;
  std::string BoardName1;
  std::string BoardNumber1;
  std::string BoardName2;
  std::string BoardNumber2;
  std::string BoardName3;
  std::string BoardNumber3;
  std::string BoardName4;
  std::string BoardNumber4;
  std::string BoardName5;
  std::string BoardNumber5;
  std::string BoardName6;
  std::string BoardNumber6;

  // The site details form, asked only of a site.
  std::string SiteBoardName;
  std::string SiteSoftware;
  std::string SiteNodeCount;
  std::string SiteNup;
  std::string NodeNumber1;
  std::string NodeBaud1;
  std::string NodeNumber2;
  std::string NodeBaud2;
  std::string NodeNumber3;
  std::string NodeBaud3;
  std::string NodeNumber4;
  std::string NodeBaud4;
  std::string NodeNumber5;
  std::string NodeBaud5;
  std::string SysOp1;
  std::string SysOp2;
  std::string CoSysOp1;
  std::string CoSysOp2;
  std::string CoSysOp3;
  std::string PositionHq;
  std::string PositionDistro;
  std::string PositionMemberBoard;

  friend bool operator==(const ApplicationRecord&, const ApplicationRecord&) = default;
};

}  // namespace vrx
