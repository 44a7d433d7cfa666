/*
 * Declares the functions that create the account pages, each working on the AccountModel passed
 * in, which the page base keeps by reference and which must therefore outlive the page.
 */
#pragma once
// One builder per page of the account window.

#include "page_base.hpp"

namespace quorvel_app::account_views {

AccountPageWidget* makeLoginPage(AccountModel& model);
AccountPageWidget* makeSetupPage(AccountModel& model);
AccountPageWidget* makeUnlockPage(AccountModel& model);
AccountPageWidget* makeOverviewPage(AccountModel& model);
AccountPageWidget* makeDevicesPage(AccountModel& model);
AccountPageWidget* makeHistoryPage(AccountModel& model);
AccountPageWidget* makeRestorePage(AccountModel& model);
AccountPageWidget* makeSecurityPage(AccountModel& model);

}  // namespace quorvel_app::account_views
