// The process entry point: the game's main lives in the application library as FerroMain.
int FerroMain(int argc, char** argv);

int main(int argc, char** argv) { return FerroMain(argc, argv); }
