#pragma once

#include "helpers/Version.h"

namespace Sonvia {

// The application's upgrade offer, which the core keeps for the "v" check of
// "sns://" links. The application shell implements it.
class IAppUpgrader {
public:
    // False when the running version covers the required one
    // (required.IsCoveredBy(running, checkMinor, checkBuild)); otherwise offers
    // the upgrade (ShowUpgradePrompt) and answers true.
    virtual bool CheckVersion(const Version& required, bool checkMinor, bool checkBuild) = 0;
    virtual void ShowUpgradePrompt() = 0;
    virtual ~IAppUpgrader() {}
};

}  // namespace Sonvia
