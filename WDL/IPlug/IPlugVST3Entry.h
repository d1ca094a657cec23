// The entry of a VST3 bundle: the exported module functions and the plug-in factory with its
// one class. The bundle's plug-in supplies what its factory tells the host and its object.
#pragma once

#include "IPlugVST3.h"

#include <cstdint>
#include <string>

// The class id: four words, each stored most significant byte first. The third and fourth are
// the maker code and the unique id the plug-in passes to its base.
extern const uint32_t GUID_DATA1;
extern const uint32_t GUID_DATA2;
extern const uint32_t GUID_DATA3;
extern const uint32_t GUID_DATA4;

// What the factory and its one class tell the host.
struct IPlugVST3ClassInfo {
    const char* vendor;
    const char* url;
    const char* email;
    const char* name;
    const char* subCategories;
    const char* version;
};
extern const IPlugVST3ClassInfo kVST3ClassInfo;

// The bundle's plug-in object, made by the plug-in's MakePlug (count 1), or null. Creation is
// serialised across threads by MakePlug.
IPlugVST3* MakeVST3Plug();

// Module hooks: called on the first ModuleEntry and the last ModuleExit.
bool InitModule();
bool DeinitModule();

// The bundle folder ("…/Quilo.vst3") and its resources ("…/Quilo.vst3/Contents/Resources"),
// found from the loaded library's own path; empty when it cannot be told.
std::string VST3BundleFolder();
std::string VST3ResourceFolder();
