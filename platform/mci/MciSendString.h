#pragma once

#include "platform/win32/WinTypes.h"

typedef DWORD MCIERROR;

// Win32's error numbers for what this device can report.
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;

// The media control interface's command strings for one music track at a time, on SDL2_mixer:
//   open <file> [type <device type>] [alias <name>]   (the device is named by the alias or the file)
//   play <device>                                     (plays once; a file not yet open is opened first)
//   stop <device>,  close <device> | all,  status <device> mode  ("playing" or "stopped")
// Words are case-insensitive; a file name with spaces is written in double quotes. When no audio
// device can be opened the track plays on SDL's silent dummy device, so a program never fails for
// want of sound; the result code still says what went wrong (a missing file, an unknown command).
MCIERROR mciSendStringW(LPCWSTR command, LPWSTR returnString, UINT returnLength, HWND callback);
MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
#define mciSendString mciSendStringW
