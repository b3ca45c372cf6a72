/*
 * Opens two window sockets and turns the requests arriving on them into flags that the owner
 * collects later. Service sets the flags and calls onPending; the Take methods return and clear
 * them.
 */
#include "settings/WindowPresence.h"

#include <utility>

#include "common/Names.h"

namespace settings {
namespace {

constexpr std::string_view kActivationTitle = "Tarvo.Activate";

}  // namespace

std::unique_ptr<CWindowPresence> CWindowPresence::Open(std::string* why) {
  auto window = platform::CWindowSocketServer::Listen(names::kSettingsWindowTitle, why);
  if (!window) return nullptr;
  auto activation = platform::CWindowSocketServer::Listen(kActivationTitle, why);
  // Returning here destroys the first server too, so a failed start holds neither title.
  if (!activation) return nullptr;
  return std::unique_ptr<CWindowPresence>(new CWindowPresence(std::move(window), std::move(activation)));
}

bool CWindowPresence::IsRunning() { return platform::FindWindowByTitle(names::kSettingsWindowTitle).has_value(); }

bool CWindowPresence::ActivateRunning() { return platform::PostCloseToWindow(kActivationTitle); }

std::vector<int> CWindowPresence::Fds() const { return {window_->Fd(), activation_->Fd()}; }

void CWindowPresence::Service() {
  bool news = false;
  // HandlePending comes first in the condition so that requests are handled even while a flag is
  // set. Repeated requests raise onPending once until the flag is taken.
  if (window_->HandlePending() && !closeAsked_) closeAsked_ = news = true;
  if (activation_->HandlePending() && !activateAsked_) activateAsked_ = news = true;
  if (news && onPending) onPending();
}

bool CWindowPresence::TakeCloseRequest() { return std::exchange(closeAsked_, false); }

bool CWindowPresence::TakeActivateRequest() { return std::exchange(activateAsked_, false); }

}  // namespace settings
