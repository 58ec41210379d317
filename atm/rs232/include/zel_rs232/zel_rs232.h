#pragma once
// zel_rs232: the serial-line task library of the service. CreateTask makes
// the link task of one serial line (its settings file is named by the
// parameter text); RS232RecvThread is the thread procedure of its
// receiving task. Thread: CreateTask on the thread that builds the service.

#include <cstdint>

class qCOS_Task;

extern "C" {
// The link task, a child of parent; null when it cannot be made.
qCOS_Task* CreateTask(qCOS_Task* parent, const char* parameter);
std::uint32_t RS232RecvThread(qCOS_Task* task);
}
