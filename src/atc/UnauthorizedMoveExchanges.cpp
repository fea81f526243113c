#include "atc/UnauthorizedMoveExchanges.h"

#include "atc/ATCFlowState.h"
#include "atc/RunwayRadioMessages.h"
#include "atc/UnauthorizedMoves.h"

using namespace runwayradio;

namespace {

// The pilot's say-again and the controller's repeat, queued as they stand (they answer a
// call the controller is waiting on, so they go straight into the queue).
void repeatCall(pilot* f, const UnauthorizedCall& call, FrequencyFilterType facility, MessageCallback onReadback,
                MessageCallback onSayAgain, const char* source) {
    messaggio ask = Message(0, "", facility, true);
    FormatPilotSayAgain(ask, f->nomeVolo);
    ask.busy = TalkSeconds(ask.text, 2);
    ask.speak = 1;
    CopyText(ask.src, source);
    pipeline.enqueue(ask);

    messaggio repeat = HeldMessage(call.id, call.text.c_str(), call.readback.c_str(), facility, onReadback, onSayAgain);
    repeat.busy = TalkSeconds(repeat.text, 4);
    repeat.speak = 1;
    CopyText(repeat.src, source);
    pipeline.enqueue(repeat);
}

}  // namespace

void Tower_UnauthorizedTakeoffReadBack(pilot* f) {
    messaggio m = ReadbackMessage(0, FrequencyFilterType::ALL, 2);
    pipeline.dispatch(f, m, "Tower_UnauthorizedTakeoffReadBack");
    f->clearedToTakeOff = f->isIFRCleared = f->isPBApproved = f->isEngStartApproved = 1;
    f->isTaxiingApproved = f->isOnHoldingPoint = 1;
    f->flightPhase = FlightPhase::Airborne;
    atcFlow.Transition(ATCPhase::DEPARTURE);
    const UnauthorizedTakeoffContact contact = UnauthorizedTakeoff_Contact(f);
    if (contact.approach) {
        f->frequenzaObiettivoHandoffOnly = contact.frequency;
        f->handOffTo = "Approach";
        f->flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        f->informazioniDiAtterraggioComunicate = 1;
    } else if (!contact.name.empty()) {
        f->frequenzaObiettivoHandoffOnly = contact.frequency;
        f->handOffTo = contact.name;
    }
    f->isRadioBusy = 0;
}

void Tower_UnauthorizedTakeoffSayAgain(pilot* f) {
    repeatCall(f, UnauthorizedTakeoff_BuildCall(f), FrequencyFilterType::ALL, Tower_UnauthorizedTakeoffReadBack,
               Tower_UnauthorizedTakeoffSayAgain, "Tower_UnauthorizedTakeoffSayAgain");
}

void Ground_UnauthorizedCrossingReadBack(pilot* f) {
    messaggio m = ReadbackMessage(0, FrequencyFilterType::GROUND, 2);
    pipeline.dispatch(f, m, "Ground_UnauthorizedCrossingReadBack");
    f->isRadioBusy = 0;
}

void Ground_UnauthorizedCrossingSayAgain(pilot* f) {
    const int current = f->currentCrossingIndex;
    const int count = static_cast<int>(f->runwayCrossings.size());
    const bool hasCurrent = current >= 0 && current < count;
    // The crossed runway is the one before the current crossing; past the last crossing
    // (no current one left) it is the last crossing.
    std::string crossed = "unknown";
    if (current >= 1 && current - 1 < count)
        crossed = f->runwayCrossings[static_cast<std::size_t>(current - 1)].name;
    else if (current < 0 && count > 0)
        crossed = f->runwayCrossings.back().name;
    const pilot::runwayCrossing* next = hasCurrent ? &f->runwayCrossings[static_cast<std::size_t>(current)] : nullptr;
    repeatCall(f, UnauthorizedCrossing_BuildCall(f, crossed, next, true), FrequencyFilterType::GROUND,
               Ground_UnauthorizedCrossingReadBack, Ground_UnauthorizedCrossingSayAgain,
               "Ground_UnauthorizedCrossingSayAgain");
}
