#include "CorvaleKit/foundation/UTITypes.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(UTITypes, AllTypesInOrderWithoutSilentDuplicates) {
    const auto types = corvale::allUTITypes();
    ASSERT_EQ(types.size(), 131u);
    EXPECT_EQ(types.front().identifier(), "public.item");
    EXPECT_EQ(types.back().identifier(), "public.log");
    EXPECT_EQ(types[94].identifier(), "public.folder");
    EXPECT_EQ(types[35].identifier(), "public.c-plus-plus-header");  // end of the first group
    EXPECT_EQ(types[75].identifier(), "public.movie");               // start of the third
    EXPECT_EQ(types[79].identifier(), "com.apple.quicktime-image");

    // Every constant names a type of its own (a copy-paste slip would repeat one).
    std::set<std::string> identifiers;
    for (const auto& type : types) identifiers.insert(type.identifier());
    EXPECT_EQ(identifiers.size(), types.size());

    // Conforming types are all kept.
    EXPECT_TRUE(identifiers.contains("public.data") && identifiers.contains("public.item"));
    EXPECT_TRUE(identifiers.contains("public.image") && identifiers.contains("public.png"));
}

TEST(UTITypes, FolderListHoldsTheFolderTypeAlone) {
    const auto folders = corvale::folderUTITypes();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], sys::UTType::folder());
}

}  // namespace
