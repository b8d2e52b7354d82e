// Links every object of the engine core against Qt Core and Qt Gui alone. If any
// core source used a widget, this program would not link: the build proves the rule.
int main()
{
    return 0;
}
