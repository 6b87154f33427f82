/*
 * Sorts a Windows error code, without any state, into refusals of the account or its logon and
 * failures to reach the network path. No code is in both lists, and one in neither, such as 0,
 * gives false from both, so false from one function does not imply true from the other.
 */
#include "ShareReach.h"

namespace pinwell {

bool IsRefusal(DWord error) {
  switch (error) {
    case win::kErrorAccessDenied:
    // Concerns the network, yet is a denial, so it counts here and not in IsNetworkFailure.
    case win::kErrorNetworkAccessDenied:
    case win::kErrorInvalidPassword:
    case win::kErrorNotAuthenticated:
    case win::kErrorLogonFailure:
    case win::kErrorAccountRestriction:
    case win::kErrorInvalidLogonHours:
    case win::kErrorInvalidWorkstation:
    case win::kErrorPasswordExpired:
    case win::kErrorAccountDisabled:
    case win::kErrorLogonTypeNotGranted:
    case win::kErrorPasswordMustChange:
    case win::kErrorAccountLockedOut: return true;
    default: return false;
  }
}

bool IsNetworkFailure(DWord error) {
  switch (error) {
    case win::kErrorRemNotList:
    case win::kErrorBadNetPath:
    case win::kErrorNetworkBusy:
    case win::kErrorDevNotExist:
    case win::kErrorUnexpectedNetworkError:
    case win::kErrorNetNameDeleted:
    case win::kErrorBadDevType:
    case win::kErrorBadNetName:
    case win::kErrorNoNetOrBadPath:
    case win::kErrorNoNetwork:
    case win::kErrorNetworkUnreachable:
    case win::kErrorHostUnreachable:
    case win::kErrorConnectionAborted: return true;
    default: return false;
  }
}

}  // namespace pinwell
