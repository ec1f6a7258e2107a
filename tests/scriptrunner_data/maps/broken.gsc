main()
{
    println("never");
    x = ;
}
