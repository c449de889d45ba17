// Bodies of the sprite property commands: the setters of position, scale, rotation, alpha, cell,
// colour, blend preset and anchor, the getters, the load-time image effects, and group and order.
#pragma once
#include "script_runtime/script_binding.h"

void bodySpX(ScriptContext c);
void bodySpY(ScriptContext c);
void bodySpXy(ScriptContext c);
void bodySpA(ScriptContext c);
void bodySpW(ScriptContext c);
void bodySpH(ScriptContext c);
void bodySpWh(ScriptContext c);
void bodySpRx(ScriptContext c);
void bodySpRy(ScriptContext c);
void bodySpRz(ScriptContext c);  // stores minus the degrees
void bodySpRxyz(ScriptContext c);
void bodySpL(ScriptContext c);
void bodySpC(ScriptContext c);
void bodySpB(ScriptContext c);
void bodySpCxy(ScriptContext c);

void bodySpGxy(ScriptContext c);  // n, ax, ay -> x, y where the sprite's point (ax, ay) is or will be
void bodySpGa(ScriptContext c);
void bodySpGwh(ScriptContext c);
void bodySpGixy(ScriptContext c);
void bodySpGiwh(ScriptContext c);
void bodySpGsz(ScriptContext c);  // in base-screen pixels
void bodySpGcl(ScriptContext c);
void bodySpGo(ScriptContext c);
void bodySpGn(ScriptContext c);

void bodySpNeg(ScriptContext c);
void bodySpGray(ScriptContext c);
void bodySpRot(ScriptContext c);
void bodySpBc(ScriptContext c);
void bodySpColor(ScriptContext c);
void bodySpHsl(ScriptContext c);
void bodySpBlur(ScriptContext c);
void bodySpMosaic(ScriptContext c);

void bodySpG(ScriptContext c);  // n, group
void bodySpO(ScriptContext c);  // n, order
void bodySetPosition(ScriptContext c);
