#pragma once
// What the new-rental form runs once its first frame is drawn: the
// equipment prompt, or for a form opened for a client the client follow-up
// (its client checks, then the equipment prompt).

#include <QWidget>

#include <functional>

namespace nurv {

// Runs the step once, after the widget's first paint, and only while the
// widget is still shown then; a widget hidden or destroyed before drops it.
void runAfterFirstFrame(QWidget* widget, std::function<void()> step);

struct NewRentalFormFollowUps {
    std::function<void()> equipmentPrompt;
    std::function<void()> clientFollowUp;
};

// The client follow-up when the form was opened for a client, else the
// equipment prompt, after the form's first frame.
void scheduleNewRentalFormFollowUp(QWidget* form, bool clientGiven, NewRentalFormFollowUps followUps);

}  // namespace nurv
