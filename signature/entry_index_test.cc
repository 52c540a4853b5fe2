#include "signature/entry_index.h"

#include <gtest/gtest.h>

TEST(EntryIndexTest, Placeholder) {}
