/*
 * Each delivered message is appended in arrival order, and tests read the list directly or tally
 * it by message number. Nothing here clears it, so counts add up over the probe's whole life.
 */
#pragma once
// Test helper: a top-level widget that records the window messages it gets.
// GUI thread.

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "uMessages.h"

class TMessageProbe : public QWidget {
 public:
  struct Got {
    int msg;
    quintptr wParam;
    qintptr lParam;
  };
  std::vector<Got> received;

  int count(int msg) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [msg](const Got& g) { return g.msg == msg; }));
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == TWinMessageEvent::eventType()) {
      auto* m = static_cast<TWinMessageEvent*>(e);
      received.push_back({m->msg(), m->wParam(), m->lParam()});
      // Returning true marks the message as handled; other event types keep QWidget's behaviour.
      return true;
    }
    return QWidget::event(e);
  }
};
