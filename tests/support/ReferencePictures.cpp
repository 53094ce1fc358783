/*
 * Turns a picture comparison into a gtest result, or stores the picture when updating is switched
 * on. matchesReference resolves the name with referencePicturePath and asks updatingReferences
 * which way to go. When checking, it loads the reference, calls compareImages and leaves evidence
 * under pictureDiffDir only if the check fails.
 */
#include "support/ReferencePictures.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

namespace fs = std::filesystem;

std::string referencePicturePath(const std::string& name) {
    return std::string(HAULER_TEST_PICTURES) + "/" + name + ".png";
}

// The working directory is read on each call, so a test that changes it also moves the output.
std::string pictureDiffDir() { return (fs::current_path() / "picture-diffs").string(); }

bool updatingReferences() {
    const char* v = std::getenv("HAULER_UPDATE_REFERENCES");
    // Only the exact text 1 switches updating on; "0" or "true" leaves the check active.
    return v && std::string(v) == "1";
}

::testing::AssertionResult matchesReference(const std::string& name, const Image& actual, const CompareOptions& opt) {
    std::string ref = referencePicturePath(name);
    if (updatingReferences()) {
        std::error_code ec;
        // The error code is not examined, since savePng fails next if the directory is not there.
        fs::create_directories(fs::path(ref).parent_path(), ec);
        if (!savePng(ref, actual)) return ::testing::AssertionFailure() << "cannot write the reference " << ref;
        return ::testing::AssertionSuccess() << "reference " << name << " written";
    }
    Image expected;
    std::string err;
    std::string out = pictureDiffDir();
    std::error_code ec;
    // Passing an error code keeps this from throwing; the verdict needs only the reference.
    fs::create_directories(out, ec);
    std::string stem = out + "/" + name;
    if (!loadPng(ref, expected, &err)) {
        savePng(stem + ".actual.png", actual);
        return ::testing::AssertionFailure() << "no reference picture for \"" << name << "\" (" << err
                                             << "); run scripts/update-references.sh, look at the pictures and commit them";
    }
    Image diff;
    // On a size mismatch `diff` becomes a copy of the actual picture, so the .diff and .actual
    // files then match.
    CompareResult r = compareImages(expected, actual, opt, &diff);
    if (r.same) return ::testing::AssertionSuccess();
    savePng(stem + ".actual.png", actual);
    savePng(stem + ".expected.png", expected);
    savePng(stem + ".diff.png", diff);
    return ::testing::AssertionFailure() << "\"" << name << "\" differs from its reference: " << r.summary
                                         << "\n  difference image: " << stem << ".diff.png"
                                         << "\n  if the change is meant, run scripts/update-references.sh";
}

}  // namespace testing_support
