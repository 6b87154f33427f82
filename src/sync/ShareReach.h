// Whether a share can be reached, as the codes of the calls on it tell: one
// rule for whichever call on a folder first fails, since no one code does
// (Windows answers a server that is not there with 53 or 67, Wine with 66 or
// 3, and a DFS path or a VPN that is not up gives others on the way).
#pragma once

#include "Platform.h"

namespace pinwell {

// The codes of a share that answers and refuses the user: access denied, a
// wrong password, a logon failure, an account that may not log on there.
bool IsRefusal(DWord error);

// The codes that only a network gives: its server or share is not there or
// does not answer, the network is gone or cannot be reached.
bool IsNetworkFailure(DWord error);

// Whether a call on a folder that failed with error says the folder is out
// of reach: a code only a network gives, or, for a folder on a share
// (on_share), any answer but one that refuses the user (a share that answers
// and refuses keeps its problem).
inline bool OutOfReach(DWord error, bool on_share) {
  return IsNetworkFailure(error) || (on_share && !IsRefusal(error));
}

}  // namespace pinwell
