#pragma once

#include <QtGlobal>

struct TavloContext;

// The point of sale's writer of event-queue rows for the main program's message routers
// (MSGQUEUE, through the shared QueueRowWriter). No window calls it. Used on the UI thread.
namespace ModuleOrderServices {

// Queues a status message for the routers the point of sale's settings switch on: web
// ordering (223), e-mail (210), SMS (900). Never fails towards the caller.
void Queue_Status_Message(TavloContext& ctx, int messageType, qint32 record, int oldStatus, int newStatus);

// Writes one row for the routers of `serviceSet`; nothing when the set is 0. A failure writes
// nothing and logs one line naming the procedure.
void Insert_Queue_Row(TavloContext& ctx, int serviceSet, int messageType, qint32 record, int oldStatus, int newStatus);

} // namespace ModuleOrderServices
