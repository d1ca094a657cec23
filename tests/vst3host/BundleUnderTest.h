// The bundles the test host drives, each with the class its factory must tell.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct BundleUnderTest {
    std::string path;
    // Text form of the class id: the 16 bytes in order.
    std::string cid;
    std::string name;
};

inline std::vector<BundleUnderTest> bundlesUnderTest() {
    std::vector<BundleUnderTest> bundles = {
        {QUILO_TEST_BUNDLE, "F2AEE70D00DE4F4E484C564F74737431", "Quilo Test"},
    };
#ifdef QUILO_VST3_BUNDLE
    bundles.push_back({QUILO_VST3_BUNDLE, "F2AEE70D00DE4F4E484C564F32363479", "Quilo"});
#endif
    return bundles;
}

// For test names: "QuiloTest" from the path's bundle name.
inline std::string bundleTestName(const BundleUnderTest& bundle) {
    std::string name = bundle.name;
    std::string letters;
    for (char c : name)
        if (c != ' ') letters += c;
    return letters;
}

inline void PrintTo(const BundleUnderTest& bundle, std::ostream* out) {
    *out << bundle.path;
}
