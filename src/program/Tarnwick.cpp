// Tarnwick: one window that solves the two-digit prime means puzzle.
#include "U_Tarnwick.h"

int main() {
  forms::Application.Initialize();
  forms::Application.CreateForm(Form1);
  forms::Application.Run();
  return 0;
}
