#pragma once

// What a decoder reads back from the source that owns it.
class IAudioInfo {
public:
    virtual ~IAudioInfo() = default;
    virtual int GetModuleId() = 0;
    virtual const wchar_t* GetFilename() = 0;
    virtual int GetPlayTime() = 0;  // ms; -1 when the length is not known
    virtual int GetSampleRate() = 0;
    virtual float GetGain() = 0;  // linear factor
    virtual int GetLeadInTime() = 0;  // ms of engine play time before the source starts
    virtual bool IsLooped() = 0;
    virtual bool IsMuted() = 0;
};
