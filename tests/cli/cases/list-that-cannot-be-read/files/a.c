int alpha(int x)
{
}
