#pragma once

// The accessible interfaces of the history's own widgets (the view and its
// message list) for assistive tools.
class ChatView;

namespace MessagesAccessibility {

// Installs the factory (once) and makes sure the view is answered by it
// (an interface made for it while it was being built gives way).
void install(ChatView *view);

} // namespace MessagesAccessibility
