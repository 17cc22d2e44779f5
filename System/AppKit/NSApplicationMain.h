#pragma once

namespace sys {

// The application's entry: makes the shared application an instance of the class that the
// main bundle's Info.plist names under NSPrincipalClass (registered with
// NSApplication::registerClass), hands files and links on the command line to it, and runs
// it. When the application runs already, the files and links go to that instance and this
// process ends at once. Returns the exit status.
int NSApplicationMain(int argc, char** argv);

}  // namespace sys
