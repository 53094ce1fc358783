#pragma once
// Committed reference pictures (tests/pictures/references/<name>.png) and
// the check of a rendered picture against one. With HAULER_UPDATE_REFERENCES=1
// in the environment (scripts/update-references.sh) the check writes the
// picture as the new reference instead. A failed check leaves the picture,
// the reference and a difference image in picture-diffs/ of the test's
// working directory (the build directory under CTest).
#include <gtest/gtest.h>

#include <string>

#include "support/ImageCompare.h"

namespace testing_support {

std::string referencePicturePath(const std::string& name);
std::string pictureDiffDir();
bool updatingReferences();

// `actual` is compared as it is: shrink it to the reference size first.
::testing::AssertionResult matchesReference(const std::string& name, const Image& actual,
                                            const CompareOptions& opt = {});

}  // namespace testing_support
