/*
 * The record is built on the first call and handed out by reference, so a change is seen by every
 * holder.
 */
#include "app/base/chatcolors.h"

ChatColors& GetChatColors() {
    static ChatColors colors;
    return colors;
}
