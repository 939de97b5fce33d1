#pragma once

// The user's home folder: $HOME when it is set to an absolute path, else the
// one the password database gives the effective user (a service, a cron job
// or `env -i` runs without HOME); empty when neither names one.
#include <string>

struct HomeFolderFound {
    std::string path;
    bool fromPasswordDatabase = false;
};

HomeFolderFound FindHomeFolder();
