// The GDI owners against real GDI: each gives its handle back the right way, exactly once,
// and a moved-from owner gives back nothing.
#include "platform/win32/gdi_handles.h"
#include "tests/integration/win32_gdi_count.h"

#include <gtest/gtest.h>

namespace {

bool isLiveDC(HDC dc) {
    // GetObjectType returns 0 for a handle that no longer names an object, so a deleted DC
    // compares false on both sides.
    return GetObjectType(dc) == OBJ_MEMDC || GetObjectType(dc) == OBJ_DC;
}

TEST(GdiHandles, MemoryDCIsDeletedAtTheEndOfItsOwner) {
    HDC dc = nullptr;
    {
        win32::MemoryDC memory(nullptr);
        ASSERT_TRUE(memory);
        // The raw copy outlives the owner, so the handle can still be queried after the block.
        dc = memory.get();
        EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    }
    EXPECT_FALSE(isLiveDC(dc));
}

TEST(GdiHandles, MovedOwnersGiveTheirHandleBackOnce) {
    win32::MemoryDC second(nullptr);
    HDC first = nullptr;
    HDC replaced = second.get();
    {
        win32::MemoryDC memory(nullptr);
        first = memory.get();
        win32::MemoryDC moved(std::move(memory));
        EXPECT_FALSE(memory);
        EXPECT_EQ(moved.get(), first);
        // Move assignment has to delete the DC that second held and take over first. At the
        // block's end moved and memory are both empty, so their destructors must leave first
        // alone.
        second = std::move(moved);
    }
    // The DC lives on in its last owner; the one that owner held before is gone.
    EXPECT_EQ(second.get(), first);
    EXPECT_EQ(GetObjectType(first), DWORD(OBJ_MEMDC));
    EXPECT_FALSE(isLiveDC(replaced));
    second.reset();
    EXPECT_FALSE(isLiveDC(first));
}

TEST(GdiHandles, GdiObjectDeletesResetsAndReleases) {
    HBITMAP a = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP kept = nullptr;
    {
        win32::Bitmap owner(a);
        owner.reset(b);
        EXPECT_EQ(GetObjectType(a), 0u) << "reset deletes the object held before";
        EXPECT_EQ(GetObjectType(b), DWORD(OBJ_BITMAP));
        // After release() the owner no longer deletes the bitmap, so the test does it itself
        // below.
        kept = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(GetObjectType(kept), DWORD(OBJ_BITMAP)) << "a released object stays";
    DeleteObject(kept);

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    { win32::Brush owner(brush); }
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST(GdiHandles, SelectionIsUndoneBeforeTheObjectGoes) {
    win32::MemoryDC memory(nullptr);
    ASSERT_TRUE(memory);
    // A new memory DC already has a default bitmap selected; its handle is kept to check that the
    // selection is undone.
    const HGDIOBJ original = GetCurrentObject(memory.get(), OBJ_BITMAP);
    HBITMAP handle = nullptr;
    {
        win32::Bitmap bitmap(CreateCompatibleBitmap(memory.get(), 8, 8));
        handle = bitmap.get();
        // Declared after bitmap, so destroyed before it: the old bitmap goes back into the DC
        // first. In the other order DeleteObject would be called on a bitmap still selected, which
        // GDI refuses, and the handle would leak.
        win32::SelectedObject selected(memory.get(), bitmap.get());
        ASSERT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), HGDIOBJ(handle));
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), original);
    EXPECT_EQ(GetObjectType(handle), 0u) << "deselected first, so really deleted";
}

TEST(GdiHandles, AFailedSelectionRestoresNothing) {
    win32::MemoryDC memory(nullptr);
    const HGDIOBJ original = GetCurrentObject(memory.get(), OBJ_BITMAP);
    {
        // Selecting a null object fails, so there is no previous object to put back and the
        // destructor must leave the DC as it is.
        win32::SelectedObject selected(memory.get(), nullptr);
        EXPECT_FALSE(selected);
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), original);
}

TEST(GdiHandles, OwnersInALoopLeaveNoHandleBehind) {
    // Warm up whatever GDI makes once per process before counting.
    {
        win32::WindowDC screen(nullptr);
        win32::MemoryDC memory(screen.get());
    }
    // Taken after the warm-up owners are gone, so that lasting first-use objects do not count as
    // leaks.
    const size_t before = wintest::freeGdiSlots();
    for (int i = 0; i < 300; ++i) {
        win32::WindowDC screen(nullptr);
        win32::MemoryDC memory(screen.get());
        win32::Bitmap bitmap(CreateCompatibleBitmap(screen.get(), 16, 16));
        win32::SelectedObject selected(memory.get(), bitmap.get());
        // The mask keeps the red value within a byte over the 300 passes: pass 299 gives 43.
        win32::Brush brush(CreateSolidBrush(RGB(i & 0xFF, 0, 0)));
        ASSERT_TRUE(screen && memory && bitmap && selected && brush) << "iteration " << i;
    }
    // One handle lost per pass would lower this count by 300, so exact equality catches even a
    // single leak.
    EXPECT_EQ(wintest::freeGdiSlots(), before);
}

} // namespace
