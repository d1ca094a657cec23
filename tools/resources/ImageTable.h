// The editor's images: file name, resource id, frame count and frame size. Frames are stacked
// vertically, so an image is frameWidth wide and frameHeight x frames high. Sizes in a name ("_21x8")
// are the frame's size; the knobs, the background and the About image have sizes of our choosing.
#pragma once

struct ImageSpec {
    int id;
    const char* name;
    int frames;
    int frameWidth;
    int frameHeight;
};

// The editor's size until a skin gives it.
constexpr int kBackgroundWidth = 1000;
constexpr int kBackgroundHeight = 680;
constexpr int kKnobSize = 36;

constexpr ImageSpec kImageTable[] = {
    {101, "background.png", 1, kBackgroundWidth, kBackgroundHeight},
    {105, "About.png", 1, 420, 260},
    {103, "noteliststrip_21x8_30frames.png", 30, 21, 8},
    {112, "incomingnote_27x9_30frames.png", 30, 27, 9},
    {102, "ptnviewStepOnoff_23x13.png", 2, 23, 13},
    {104, "ptnview_63x15.png", 2, 63, 15},
    {143, "ptnviewCC_19x15.png", 2, 19, 15},
    {106, "freebutton_38x19.png", 2, 38, 19},
    {107, "buttonOnOff_27x23.png", 2, 27, 23},
    {111, "button_27x23.png", 2, 27, 23},
    {127, "buttonTeach_27x23.png", 2, 27, 23},
    {108, "bipolar_knob_with_ring_127frames.png", 127, kKnobSize, kKnobSize},
    {109, "unipolar_knob_with_ring_127frames.png", 127, kKnobSize, kKnobSize},
    {148, "unipolar_knob_with_ring_23frames.png", 23, kKnobSize, kKnobSize},
    {147, "bipolar_knob_with_ring_25frames.png", 25, kKnobSize, kKnobSize},
    {146, "unipolar_knob_with_ring_5frames.png", 5, kKnobSize, kKnobSize},
    {128, "editClear_33x27.png", 2, 33, 27},
    {129, "editCopy_33x27.png", 2, 33, 27},
    {130, "editDraw_33x27.png", 2, 33, 27},
    {131, "editPaste_33x27.png", 2, 33, 27},
    {132, "editRand_33x27.png", 2, 33, 27},
    {133, "editSelect_33x27.png", 2, 33, 27},
    {135, "panicbutton_29x19.png", 2, 29, 19},
    {122, "boxbuttonLeft_27x14.png", 2, 27, 14},
    {124, "boxbuttonOK_27x14.png", 2, 27, 14},
    {125, "boxbuttonRight_27x14.png", 2, 27, 14},
    {126, "boxbuttonInfo_30x14.png", 2, 30, 14},
    {151, "boxbuttonSettings_48x14.png", 2, 48, 14},
    {123, "resizebutton_15x11.png", 2, 15, 11},
    {134, "lockbutton_21x21.png", 2, 21, 21},
    {136, "SbuttonLeft_23x21.png", 2, 23, 21},
    {137, "SbuttonRight_23x21.png", 2, 23, 21},
    {138, "Sbutton_23x21.png", 2, 23, 21},
    {141, "ptnviewloopstart_24x15.png", 1, 24, 15},
    {142, "ptnviewloopend_24x15.png", 1, 24, 15},
    {144, "basenoteled_16x8.png", 2, 16, 8},
};

// The bitmap fonts: a descriptor and a one-frame atlas each, with their resource ids.
struct FontResource {
    const char* name;
    int atlasId;
    int descriptorId;
    int pixelSize;
};

constexpr FontResource kFontTable[] = {
    {"Calibri_12px", 113, 114, 12},       {"Calibri_10px", 139, 140, 10},
    {"Calibri_12px_white", 119, 120, 12}, {"Calibri_14px", 115, 116, 14},
    {"Calibri_12px_black", 149, 150, 12},
};
