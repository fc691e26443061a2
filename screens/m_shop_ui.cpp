#include "screens/m_shop_ui.hpp"

#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "screens/screen_util.hpp"

void M_ShopUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_Close)
        btn_Close->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                setShown(false);
            },
            this);
}
