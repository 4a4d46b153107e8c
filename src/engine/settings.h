#pragma once

#include <cstddef>
#include <string>

struct ZelpEngine;

// The user's choices and the installation values. Every getter sets the
// default first and reads the value afresh: a missing key or a value outside
// the accepted set leaves the default and answers OKAY; only a failing read
// of the settings store answers NOT_OKAY. Every setter refuses a value outside
// its accepted set with NOT_OKAY and writes nothing. A null engine is
// NOT_OKAY.

inline constexpr const char* kDefaultAppendingTrackNameString = " / iZEL";
// The longest appended text, in characters.
inline constexpr std::size_t kMaxAppendingTrackNameChars = 511;

// Conversion formats.
inline constexpr int CONVERSION_FORMAT_MP3 = 1;
inline constexpr int CONVERSION_FORMAT_AAC = 2;

int itunesZelpSettingsGetRemoveOriginal(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetConversionFormat(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetConversionBitWidth(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetAppendingTrackNameString(ZelpEngine* engine, int& use, std::string& text);
int itunesZelpSettingsGetKeepOriginalPath(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetAlwaysOnTop(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetBringUpPlayback(ZelpEngine* engine, int& value);
int itunesZelpSettingsGetBackupBeforeReplace(ZelpEngine* engine, int& value);
// enhanceOtherFormats: songs in the other formats of a Linux library (FLAC,
// Ogg Vorbis, Opus, WAV, AIFF) and at 48 to 96 kHz are enhanced too; off by
// default.
int itunesZelpSettingsGetEnhanceOtherFormats(ZelpEngine* engine, int& value);
// encoderHeadroom: the enhancement pass keeps the true peak of its output
// under -1.7 dBTP, so that the lossy copy decodes without samples beyond full
// scale; on by default.
int itunesZelpSettingsGetEncoderHeadroom(ZelpEngine* engine, int& value);
// scan_frequency (seconds), last_scanned and scan_toggle together.
int itunesZelpSettingsGetScan(ZelpEngine* engine, int& frequency, int& lastScanned, int& toggle);
int itunesZelpSettingsGetFreeSpaceThreshold(ZelpEngine* engine, int& value);
// The main window's last position; -1 each when not stored.
int itunesZelpSettingsGetWindowPosition(ZelpEngine* engine, int& xmin, int& ymin);

// `why`, when given, receives the reason of a refusal or failed write.
int itunesZelpSettingsSetRemoveOriginal(ZelpEngine* engine, int value, std::string* why = nullptr);
int itunesZelpSettingsSetConversionFormat(ZelpEngine* engine, int value,
                                          std::string* why = nullptr);
int itunesZelpSettingsSetConversionBitWidth(ZelpEngine* engine, int value,
                                            std::string* why = nullptr);
int itunesZelpSettingsSetAppendingTrackNameString(ZelpEngine* engine, int use,
                                                  const std::string& text,
                                                  std::string* why = nullptr);
// The flag, the text or both (a null pointer keeps the stored value, or the
// default), checked as the setter checks them and written together in one
// locked read-modify-write of the store. The appended text is refused when
// it is longer than 511 characters, not valid UTF-8, or holds a control
// character such as a line break; a stored text of that kind reads as the
// default.
int itunesZelpSettingsChangeAppendingTrackNameString(ZelpEngine* engine, const int* use,
                                                     const std::string* text,
                                                     std::string* why = nullptr);
int itunesZelpSettingsSetAlwaysOnTop(ZelpEngine* engine, int value, std::string* why = nullptr);
int itunesZelpSettingsSetBringUpPlayback(ZelpEngine* engine, int value, std::string* why = nullptr);
int itunesZelpSettingsSetBackupBeforeReplace(ZelpEngine* engine, int value,
                                             std::string* why = nullptr);
int itunesZelpSettingsSetEnhanceOtherFormats(ZelpEngine* engine, int value,
                                             std::string* why = nullptr);
int itunesZelpSettingsSetEncoderHeadroom(ZelpEngine* engine, int value, std::string* why = nullptr);
int itunesZelpSettingsSetScanToggle(ZelpEngine* engine, int value, std::string* why = nullptr);
int itunesZelpSettingsSetWindowPosition(ZelpEngine* engine, int xmin, int ymin,
                                        std::string* why = nullptr);
