#include "screens/m_task_ui.hpp"

#include <string>

#include "game/data/m_player_data.hpp"
#include "game/data/task_type.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "screens/screen_util.hpp"

void M_TaskUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (btn_Close) btn_Close->onClick().add([this] { setShown(false); }, this);
}

void M_TaskUI::OnShown() { UpdateaUI(); }

void M_TaskUI::UpdateaUI() {
    const auto& d = screens::data();
    // The claim is not offered yet: the reward button only shows which form the reward takes.
    if (btn_getMoney) btn_getMoney->interactable(false);
    const int reached = d.TaskCanGetMoney ? 4 : d.TaskDoingIndex % M_SceneManager::taskCycleCount;
    for (std::size_t i = 0; i < taskItemImg.size(); ++i)
        if (taskItemImg[i]) taskItemImg[i]->sprite(int(i) < reached ? CompletePoint : DefaultPoint);
    if (d.TaskCanGetMoney) {
        screens::setText(title, "Get Rewards");
        return;
    }
    M_SceneManager* m = screens::manager();
    const game::M_TaskItem* task = m ? m->GetCurrentTask() : nullptr;
    if (!task) return;
    const std::string_view label = game::taskTypeLabel(task->taskType);
    if (label.empty()) return;
    screens::setText(title, std::string(label) + "\r\n<b>" + std::to_string(d.TaskDoingCount) + "/" +
                                std::to_string(task->targetCount) + "</b>");
}
