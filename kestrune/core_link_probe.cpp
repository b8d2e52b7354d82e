// Links the objects of some of the engine's areas and nothing else of the engine. Each
// object is linked whole, so a call into an area it may not use, or into Qt Widgets,
// leaves a reference unresolved and the build fails: the build proves the layering.
int main()
{
    return 0;
}
