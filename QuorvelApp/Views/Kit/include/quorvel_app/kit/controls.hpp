#pragma once
// Every shared control of the kit, for a window that assembles them.

#include "quorvel_app/kit/badge.hpp"
#include "quorvel_app/kit/busy_bar.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/choice_bar.hpp"
#include "quorvel_app/kit/confirmation.hpp"
#include "quorvel_app/kit/info_bar.hpp"
#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/list_row.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/pop_up_button.hpp"
#include "quorvel_app/kit/text_area.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/toast_host.hpp"
#include "quorvel_app/kit/toggles.hpp"
#include "quorvel_app/kit/token_text_field.hpp"
#include "quorvel_app/kit/tone.hpp"
