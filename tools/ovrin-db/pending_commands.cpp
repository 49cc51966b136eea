#include "ovrin-db/commands.h"
int RunDump(const Arguments&, std::ostream&, std::ostream& err) {
  err << "not yet\n";
  return 2;
}
int RunCheck(const Arguments&, std::ostream&, std::ostream& err) {
  err << "not yet\n";
  return 2;
}
int RunDecompile(const Arguments&, std::ostream&, std::ostream& err) {
  err << "not yet\n";
  return 2;
}
