#pragma once

#include "platform/mci/MciSendString.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct _Mix_Music Mix_Music;

// The open music devices of the process, by lower-case name. SDL2_mixer has one music channel, so
// playing one device stops another.
class MciDevices
{
public:
    static MciDevices& Get();
    ~MciDevices();
    MciDevices(const MciDevices&) = delete;
    MciDevices& operator=(const MciDevices&) = delete;

    MCIERROR Execute(std::string_view command, std::string& answer);

private:
    MciDevices() = default;

    MCIERROR Open(const std::vector<std::string>& words);
    MCIERROR Play(const std::string& name);
    MCIERROR Stop(const std::string& name);
    MCIERROR Close(const std::string& name);
    MCIERROR Status(const std::vector<std::string>& words, std::string& answer);
    MCIERROR OpenFile(const std::string& file, const std::string& name);
    bool EnsureAudio();
    void CloseAll();

    std::map<std::string, Mix_Music*> devices;
    Mix_Music* playing = nullptr;
    bool audioOpen = false;
};
