#pragma once

// The ids of the elements, regions and values of the three skinned windows,
// and the files of their bitmaps. The main and playback loaders register them
// in the order listed here, which is also the paint and hit-test order.

// Main window: elements.
enum MainSkinElement : int {
    MAIN_BACKGROUND = 1000,
    MAIN_ALL_HOVER = 1010,
    MAIN_ALL_ON = 1011,
    MAIN_ALL_GREYED = 1012,
    MAIN_SELECTED_READY = 1020,
    MAIN_SELECTED_HOVER = 1021,
    MAIN_SELECTED_ON = 1022,
    MAIN_CD_HOVER = 1040,
    MAIN_CD_ON = 1041,
    MAIN_CD_GREYED = 1042,
    MAIN_STOP_ACTIVE = 1050,
    MAIN_STOP_HOVER = 1051,
    MAIN_PROGRESS_BASE = 1200,    // frames 1201..1220 (1200 + n)
    MAIN_PROCESSING_BASE = 1300,  // frames 1301..1316 (1300 + n)
    MAIN_HOVER_MENU = 1401,
    MAIN_HOVER_MINIMIZE = 1402,
    MAIN_HOVER_CLOSE = 1403,
    MAIN_HOVER_LOGO = 1404,
    MAIN_TEXT_PERCENTAGE = 1600,
    MAIN_TEXT_STATUS1 = 1601,
    MAIN_TEXT_STATUS2 = 1602,
    MAIN_TEXT_LINE3 = 1603,
    MAIN_TEXT_DETAILS_LIST = 1604,
};

inline constexpr int kMainProgressFrames = 20;
inline constexpr int kMainProcessingFrames = 16;

// Main window: regions.
enum MainSkinRegion : int {
    MAIN_REGION_MENU = 1502,
    MAIN_REGION_ALL = 1503,
    MAIN_REGION_SELECTED = 1504,
    MAIN_REGION_CD = 1505,
    MAIN_REGION_STOP = 1506,
    MAIN_REGION_DRAG = 1507,
    MAIN_REGION_MINIMIZE = 1508,
    MAIN_REGION_CLOSE = 1509,
    MAIN_REGION_LOGO = 1510,
    MAIN_REGION_EDGE_TOP = 1550,
    MAIN_REGION_EDGE_BOTTOM = 1551,
    MAIN_REGION_EDGE_LEFT = 1552,
    MAIN_REGION_EDGE_RIGHT = 1553,
};

// Main window: values, each colour as three ids in a row (red, green, blue).
enum MainSkinValue : int {
    MAIN_VALUE_LIST_TEXT = 1700,           // 1700..1702
    MAIN_VALUE_LIST_BACKGROUND = 1710,     // 1710..1712
    MAIN_VALUE_PERCENT_TEXT = 1720,        // 1720..1722
    MAIN_VALUE_PERCENT_BACKGROUND = 1730,  // 1730..1732
};

// Playback window (double and single sets).
enum PlaybackSkinElement : int {
    PLAYBACK_BACKGROUND = 3000,
    PLAYBACK_SELECTED_ICON_ENHANCED = 3100,  // double only
    PLAYBACK_SELECTED_ICON_ORIGINAL = 3101,  // double only
    PLAYBACK_STOP = 3102,
    PLAYBACK_HOVER_CLOSE = 3200,
    PLAYBACK_HOVER_COMPARE = 3201,  // double only
    PLAYBACK_HOVER_PLAY = 3202,
    PLAYBACK_HOVER_STOP = 3203,
    PLAYBACK_HOVER_ENHANCED_NAME = 3204,  // double only
    PLAYBACK_HOVER_ORIGINAL_NAME = 3205,  // double only
    PLAYBACK_TEXT_ENHANCED_LABEL = 3400,  // double only
    PLAYBACK_TEXT_ENHANCED_TITLE = 3401,
    PLAYBACK_TEXT_ORIGINAL_LABEL = 3500,  // double only
    PLAYBACK_TEXT_ORIGINAL_TITLE = 3501,  // double only
    PLAYBACK_SLIDER = 3600,
};

enum PlaybackSkinRegion : int {
    PLAYBACK_REGION_CLOSE = 3300,
    PLAYBACK_REGION_DRAG = 3301,
    PLAYBACK_REGION_PLAY_STOP = 3302,
    PLAYBACK_REGION_COMPARE = 3303,        // double only
    PLAYBACK_REGION_ENHANCED_NAME = 3304,  // double only
    PLAYBACK_REGION_ORIGINAL_NAME = 3305,  // double only
    PLAYBACK_REGION_EDGE_TOP = 3306,
    PLAYBACK_REGION_EDGE_BOTTOM = 3307,
    PLAYBACK_REGION_EDGE_LEFT = 3308,
    PLAYBACK_REGION_EDGE_RIGHT = 3309,
};

// The playback definition's two colour lines have no ids of their own; the
// loader keeps them as values under these ids (red, green, blue in a row).
// The second is set in double mode only.
enum PlaybackSkinValue : int {
    PLAYBACK_VALUE_SELECTED_COLOUR = 3700,  // 3700..3702
    PLAYBACK_VALUE_OTHER_COLOUR = 3710,     // 3710..3712
};

// Initializing window.
enum InitSkinId : int {
    INIT_BACKGROUND = 4000,
    INIT_REGION_DRAG = 4100,
    INIT_REGION_EDGE_TOP = 4101,
    INIT_REGION_EDGE_BOTTOM = 4102,
    INIT_REGION_EDGE_LEFT = 4103,
    INIT_REGION_EDGE_RIGHT = 4104,
};

// Which playback set to load.
enum class PlaybackSkinMode { Double, Single };
