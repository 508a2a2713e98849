// Dialog, control, icon and menu IDs shared by the dialog templates and the code.
// Controls that play the same part in several dialogs share an ID (the setup name box
// 105, Delete 116, Help 115), so that the code can address them alike.
#pragma once

// Dialog templates
constexpr unsigned IDD_MAIN = 100;
constexpr unsigned IDD_SETTINGS = 200;
constexpr unsigned IDD_FONT = 300;
constexpr unsigned IDD_ABOUT = 400;
constexpr unsigned IDD_MARGINS = 500;
constexpr unsigned IDD_OPTIONS = 600;

// The program icon and the system menu's "About Quorvel..." item
constexpr unsigned IDI_QUORVEL = 1001;
constexpr unsigned IDM_ABOUT = 1002;

// The standard push buttons
constexpr int IDC_OK = 1;
constexpr int IDC_CANCEL = 2;

// Main window (template 100)
constexpr int IDC_PRINT = 101;
constexpr int IDC_FILE = 102;
constexpr int IDC_EXIT = 103;
constexpr int IDC_FILE_LABEL = 104;
constexpr int IDC_SETUP = 105;
constexpr int IDC_SETUP_LABEL = 106;
constexpr int IDC_SETTINGS = 107;
constexpr int IDC_QUEUE = 108;
constexpr int IDC_COMPLETED = 109;
constexpr int IDC_QUEUE_LABEL = 110;
constexpr int IDC_CURRENT_LABEL = 111;
constexpr int IDC_COMPLETED_LABEL = 112;
constexpr int IDC_CURRENT_FILE = 113;
constexpr int IDC_CURRENT_STATUS = 114;
constexpr int IDC_HELP = 115;
constexpr int IDC_DELETE = 116;
constexpr int IDC_BROWSE = 117;
constexpr int IDC_DELETE_ALL = 118;
constexpr int IDC_PAUSE = 119;
constexpr int IDC_RESUME = 120;
constexpr int IDC_METER = 121;

// Settings dialog (template 200); also IDC_SETUP (the name box), IDC_DELETE, IDC_HELP
constexpr int IDC_LINES_LABEL = 201;
constexpr int IDC_NAME_GROUP = 202;
constexpr int IDC_SAVE = 203;
constexpr int IDC_CHARS_LABEL = 204;
constexpr int IDC_LINES = 205;
constexpr int IDC_CHARS = 206;
constexpr int IDC_WIDE_LABEL = 207;
constexpr int IDC_WIDE = 208;
constexpr int IDC_HIGH = 210;
constexpr int IDC_PRINTER = 214;
constexpr int IDC_FONT = 215;
constexpr int IDC_PAGE_GROUP = 216;
constexpr int IDC_HIGH_LABEL = 217;
constexpr int IDC_TWO_UP = 218;
constexpr int IDC_FOUR_UP = 219;
constexpr int IDC_LAYOUT_GROUP = 220;
constexpr int IDC_PRINTER_NAME = 221;
constexpr int IDC_FONT_NAME = 222;
constexpr int IDC_TABS = 223;
constexpr int IDC_TABS_LABEL = 224;
constexpr int IDC_PORTRAIT = 225;
constexpr int IDC_LANDSCAPE = 226;
constexpr int IDC_MARGINS = 227;
constexpr int IDC_OPTIONS = 228;
constexpr int IDC_DEFAULT = 229;

// Font dialog (template 300): the IDs the platform's font dialog expects
constexpr int IDC_FONT_APPLY = 1026;
constexpr int IDC_FONT_HELP = 1038;
constexpr int IDC_FONT_STRIKEOUT = 1040;
constexpr int IDC_FONT_UNDERLINE = 1041;
constexpr int IDC_FONT_EFFECTS = 1072;
constexpr int IDC_FONT_SAMPLE_GROUP = 1073;
constexpr int IDC_FONT_FACE_LABEL = 1088;
constexpr int IDC_FONT_STYLE_LABEL = 1089;
constexpr int IDC_FONT_SIZE_LABEL = 1090;
constexpr int IDC_FONT_COLOR_LABEL = 1091;
constexpr int IDC_FONT_SAMPLE = 1092;
constexpr int IDC_FONT_SAMPLE_NOTE = 1093;
constexpr int IDC_FONT_FACE = 1136;
constexpr int IDC_FONT_STYLE = 1137;
constexpr int IDC_FONT_SIZE = 1138;
constexpr int IDC_FONT_COLOR = 1139;

// About box (template 400)
constexpr int IDC_ABOUT_NOTICE = 401;
constexpr int IDC_ABOUT_NOTICE2 = 402;
constexpr int IDC_COPYRIGHT = 403;
constexpr int IDC_VERSION = 404;

// Margins dialog (template 500); its last two "inches" labels reuse 601 and 602
constexpr int IDC_HMARGIN_LABEL = 501;
constexpr int IDC_VMARGIN_LABEL = 502;
constexpr int IDC_HOFFSET_LABEL = 503;
constexpr int IDC_VOFFSET_LABEL = 504;
constexpr int IDC_HGUTTER_LABEL = 505;
constexpr int IDC_VGUTTER_LABEL = 506;
constexpr int IDC_HMARGIN = 507;
constexpr int IDC_VMARGIN = 508;
constexpr int IDC_HOFFSET = 509;
constexpr int IDC_VOFFSET = 510;
constexpr int IDC_HGUTTER = 511;
constexpr int IDC_VGUTTER = 512;
constexpr int IDC_INCHES1 = 513;
constexpr int IDC_INCHES2 = 514;
constexpr int IDC_INCHES3 = 515;
constexpr int IDC_INCHES4 = 516;
constexpr int IDC_INCHES5 = 601;
constexpr int IDC_INCHES6 = 602;

// Options dialog (template 600)
constexpr int IDC_LINE_NUMBERS = 209;
constexpr int IDC_HEADINGS = 211;
constexpr int IDC_FRAME_HEADINGS = 212;
constexpr int IDC_FRAME_PAGES = 213;
constexpr int IDC_FILE_TIME = 601;
constexpr int IDC_HEX_DUMP = 602;
constexpr int IDC_OEM_TO_ANSI = 1000;
constexpr int IDC_HIGHLIGHT = 603;
constexpr int IDC_HIGHLIGHT_COLOUR = 604;
