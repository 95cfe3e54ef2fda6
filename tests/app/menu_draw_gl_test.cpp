// The main menu and the bike setup page drawn over a cleared frame: every
// item gets the rect the pointer is tested against, the focused one is the
// bright box, and a pointer over an item focuses it.
#include <gtest/gtest.h>

#include "app/menu_pages.h"
#include "app/settings.h"
#include "gfx/widget.h"
#include "tests/gfx/gl_picture.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

class MenuDrawGl : public ScreenFontGl {
 protected:
  void SetUp() override {
    ScreenFontGl::SetUp();
    menu_reset();
    menu_pages_install(&quit_);
  }
  void TearDown() override {
    menu_reset();
    ScreenFontGl::TearDown();
  }
  int box_grey(const WidgetRect &rect) const {
    return gl_.pixel(rect.x1 - 6, (rect.y0 + rect.y1) / 2)[0];  // right of any label
  }
  volatile sig_atomic_t quit_ = 0;
};

TEST_F(MenuDrawGl, PagesDrawTheirItemsInAColumnWithTheFocusedOneBright) {
  const struct {
    int page;
    int focused;
    const char *picture;
  } pages[] = {{MENU_MAIN, 2, "menu_main"}, {MENU_BIKE_SETUP, 3, "menu_bike_setup"}};
  for (const auto &p : pages) {
    menu_open(p.page);
    menu_item = p.focused;
    gl_.clear(0, 0, 0);
    menu_draw();
    gl_.read_back();
    gl_.keep(p.picture);
    const MenuPage *page = menu_page(p.page);
    int previous_top = -1;
    for (int i = 0; i < page->count; i++) {
      const WidgetRect &rect = *menu_item_rect(&page->items[i]);
      ASSERT_GT(rect.x1, rect.x0) << p.picture << " item " << i;
      EXPECT_GT(rect.y0, previous_top) << p.picture << " item " << i;  // one column, top down
      previous_top = rect.y0;
      if (i == p.focused) {
        EXPECT_GT(box_grey(rect), 120) << p.picture << " item " << i;
      } else if (page->items[i].kind == ITEM_BUTTON) {
        EXPECT_LT(box_grey(rect), 80) << p.picture << " item " << i;
      }
    }
    // The pointer over the last item focuses it.
    const WidgetRect &last = *menu_item_rect(&page->items[page->count - 1]);
    pointer_x = (last.x0 + last.x1) / 2;
    pointer_y = (last.y0 + last.y1) / 2;
    menu_hover();
    EXPECT_EQ(menu_item, page->count - 1) << p.picture;
  }
}

}  // namespace
